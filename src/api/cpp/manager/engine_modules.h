// InstallEngineModules: gives the process-wide engine the modules of the
// feature libraries that the interface links (messages, conversations,
// relationships, groups) in place of the engine's own stand-ins, which
// answer 7012 to every call. The engine takes its modules once, when it is
// first built, and keeps them for the life of the process, so they must be
// installed before anything reaches im::IMEngine::GetInstance: the
// interface's manager, but also a listener's log line, an image download or
// any other call an app may happen to make first. The library therefore
// installs them while it is loaded; V2KEVManager::GetInstance calls this
// again for the builds that link the interface statically.
//
// Thread-safe; only the first call installs (a factory that a test
// installs afterwards replaces it as usual).
#ifndef NEROVA_API_CPP_MANAGER_ENGINE_MODULES_H_
#define NEROVA_API_CPP_MANAGER_ENGINE_MODULES_H_

namespace v2kev {

void InstallEngineModules();

}  // namespace v2kev

#endif  // NEROVA_API_CPP_MANAGER_ENGINE_MODULES_H_
