// NEROVA_CORE_API: marks a class or function of the core facade (im::IMEngine,
// the im value types it takes and answers with, its observer interfaces, and
// the imjson library) as visible outside libnerova.so. The library is built
// with every other symbol hidden, and its version script lets only the
// facade's namespaces and the two interfaces out, so an app sees these and
// nothing of the engine behind them. An app that includes the facade's
// headers gets the same (harmless) attribute on its side.
#ifndef NEROVA_CORE_FOUNDATION_EXPORT_CORE_API_H_
#define NEROVA_CORE_FOUNDATION_EXPORT_CORE_API_H_

#if defined(__GNUC__) || defined(__clang__)
#define NEROVA_CORE_API __attribute__((visibility("default")))
#else
#define NEROVA_CORE_API
#endif

#endif  // NEROVA_CORE_FOUNDATION_EXPORT_CORE_API_H_
