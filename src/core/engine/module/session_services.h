// SessionServices: the process-wide services that the engine drives along
// with the session: the ID converter (started with the engine, told of each
// login and logout, stopped at shutdown), the quality report of the data
// report and the sensitive-word filter (started at login, stopped at logout
// and shutdown).
//
// The bodies here drive the process-wide services; tests replace the whole
// set through EngineModuleFactory to watch the order. Logic thread only; owned by the
// engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_SESSION_SERVICES_H_
#define NEROVA_CORE_ENGINE_MODULE_SESSION_SERVICES_H_

class SessionServices {
 public:
  virtual ~SessionServices() = default;

  virtual void StartQualityReport();
  virtual void StopQualityReport();
  virtual void IDConvertorInit();
  // The converter's login step (nothing to do) and logout step (drops its
  // memory cache).
  virtual void IDConvertorOnLogin();
  virtual void IDConvertorOnLogout();
  // Also runs the logout step.
  virtual void IDConvertorUninit();
  // The filter's fetch of the word list for the new user, and the drop of
  // everything it holds (the cache file stays).
  virtual void InitSensitiveWordFilter();
  virtual void ClearSensitiveWordFilter();
};

#endif  // NEROVA_CORE_ENGINE_MODULE_SESSION_SERVICES_H_
