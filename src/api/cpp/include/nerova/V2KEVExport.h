// NEROVA_API: marks a class of the exported C++ interface as visible outside
// libnerova.so. The library is built with every other symbol hidden, so an
// app sees the interface and nothing of the engine behind it; an app that
// includes these headers gets the same (harmless) attribute on its side.
#ifndef NEROVA_V2KEV_EXPORT_H_
#define NEROVA_V2KEV_EXPORT_H_

#if defined(__GNUC__) || defined(__clang__)
#define NEROVA_API __attribute__((visibility("default")))
#else
#define NEROVA_API
#endif

#endif  // NEROVA_V2KEV_EXPORT_H_
