// Marks what the library exports. A host defines nothing; the two macros tested here belong to the library's own build.
#pragma once

#if defined(P2PQUORVA_STATIC) && !defined(P2PQUORVA_EXPORTS)
#define P2PQUORVA_API
#elif !defined(_WIN32)
#define P2PQUORVA_API __attribute__((visibility("default")))
#elif defined(P2PQUORVA_EXPORTS)
#define P2PQUORVA_API __declspec(dllexport)
#else
#define P2PQUORVA_API __declspec(dllimport)
#endif
