#pragma once
// Libraries loaded when they are first needed rather than linked: a linked library, and every
// library it brings, is loaded and bound before main, for a program that may not call it until
// well after its window is up (or at all). The calls of one are kept in a struct of function
// pointers, filled here.

#include <dlfcn.h>

#include <string>

// Loads soname (kept loaded for the life of the process) and hands fill a lookup, name ->
// address or null, with which it fills calls. False, with the reason in error, when the library
// or one of the names is missing; the library is let go then.
template <typename Calls, typename Fill>
bool LoadSharedLibrary(const char* soname, Calls& calls, Fill fill, std::string& error) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + soname;
        return false;
    }
    const char* missing = nullptr;
    fill(calls, [&](const char* name) {
        void* address = dlsym(handle, name);
        if (!address && !missing) missing = name;
        return address;
    });
    if (missing) {
        error = std::string(soname) + " has no " + missing;
        dlclose(handle);
        return false;
    }
    // Never closed: a thread of the library may still be leaving a callback at exit.
    return true;
}

// For the fill of an X-macro list of calls: calls.name from the lookup find.
#define QV_FILL_SHARED_CALL(name) calls.name = reinterpret_cast<decltype(calls.name)>(find(#name));
// For the struct of an X-macro list of calls: a pointer with the type of ::name.
#define QV_DECLARE_SHARED_CALL(name) decltype(&::name) name = nullptr;
