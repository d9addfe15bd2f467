// Marks what the shared library exports.
#pragma once

#if !defined(_WIN32)
#define P2PQUORVA_API __attribute__((visibility("default")))
#elif defined(P2PQUORVA_BUILDING)
#define P2PQUORVA_API __declspec(dllexport)
#elif defined(P2PQUORVA_STATIC)
#define P2PQUORVA_API
#else
#define P2PQUORVA_API __declspec(dllimport)
#endif
