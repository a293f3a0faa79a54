// SPDX-License-Identifier: MIT
// libcurl, loaded on its first use rather than with the program: its TLS, Kerberos, LDAP and
// SSH libraries make up most of a start-up's relocations, and a program that never goes on the
// network (a `--help`, a text conversion) should not pay for them.
//
// The functions below are the libcurl calls the internet client makes, defined here with hidden
// visibility: each forwards to the real one in libcurl.so.4, which is opened (RTLD_LOCAL, never
// closed) the first time any of them runs. Where libcurl cannot be loaded, curl_global_init
// answers CURLE_FAILED_INIT and the init functions answer null, so every request fails as one
// that could not be set up; the reason goes to standard error once.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct CurlFunctions {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_cleanup) share_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_version_info) version_info;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

bool Load(CurlFunctions* f) {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "brasswick: libcurl cannot be loaded: %s\n",
                     reason != nullptr ? reason : "libcurl.so.4");
        return false;
    }
    const bool complete = Resolve(library, "curl_global_init", &f->global_init) &&
                          Resolve(library, "curl_easy_init", &f->easy_init) &&
                          Resolve(library, "curl_easy_cleanup", &f->easy_cleanup) &&
                          Resolve(library, "curl_easy_reset", &f->easy_reset) &&
                          Resolve(library, "curl_easy_setopt", &f->easy_setopt) &&
                          Resolve(library, "curl_easy_getinfo", &f->easy_getinfo) &&
                          Resolve(library, "curl_easy_pause", &f->easy_pause) &&
                          Resolve(library, "curl_easy_strerror", &f->easy_strerror) &&
                          Resolve(library, "curl_multi_init", &f->multi_init) &&
                          Resolve(library, "curl_multi_cleanup", &f->multi_cleanup) &&
                          Resolve(library, "curl_multi_add_handle", &f->multi_add_handle) &&
                          Resolve(library, "curl_multi_remove_handle", &f->multi_remove_handle) &&
                          Resolve(library, "curl_multi_perform", &f->multi_perform) &&
                          Resolve(library, "curl_multi_poll", &f->multi_poll) &&
                          Resolve(library, "curl_multi_wakeup", &f->multi_wakeup) &&
                          Resolve(library, "curl_multi_info_read", &f->multi_info_read) &&
                          Resolve(library, "curl_share_init", &f->share_init) &&
                          Resolve(library, "curl_share_setopt", &f->share_setopt) &&
                          Resolve(library, "curl_share_cleanup", &f->share_cleanup) &&
                          Resolve(library, "curl_slist_append", &f->slist_append) &&
                          Resolve(library, "curl_slist_free_all", &f->slist_free_all) &&
                          Resolve(library, "curl_version_info", &f->version_info);
    if (!complete) {
        std::fprintf(stderr, "brasswick: libcurl.so.4 lacks a function this program needs\n");
    }
    return complete;
}

// The loaded functions, or null when libcurl is not usable.
const CurlFunctions* Curl() {
    static CurlFunctions functions{};
    static bool usable = false;
    static std::once_flag once;
    std::call_once(once, [] { usable = Load(&functions); });
    return usable ? &functions : nullptr;
}

}  // namespace

// libcurl declares its variadic calls with an enumeration as the last named parameter, and so
// must their definitions here; clang warns that va_start after such a parameter is not portable.
// On the one ABI this forwards within (the caller's and libcurl's, both x86-64 System V), the
// enumeration is an int in a register either way.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->global_init(flags) : CURLE_FAILED_INIT;
}

curl_version_info_data* curl_version_info(CURLversion age) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->version_info(age) : nullptr;
}

CURL* curl_easy_init() {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->easy_init() : nullptr;
}

// The calls on a handle: there is a handle only where an init succeeded, so libcurl is loaded
// when they come; each still answers as libcurl does for a bad handle should it not be.

void curl_easy_cleanup(CURL* handle) {
    const CurlFunctions* f = Curl();
    if (f != nullptr && handle != nullptr) {
        f->easy_cleanup(handle);
    }
}

void curl_easy_reset(CURL* handle) {
    const CurlFunctions* f = Curl();
    if (f != nullptr) {
        f->easy_reset(handle);
    }
}

// Each option's type is part of its number, so the one argument goes on as what it is.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_FAILED_INIT;
    const CurlFunctions* f = Curl();
    if (f == nullptr) {
        // Nothing to forward to.
    } else if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = f->easy_setopt(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = f->easy_setopt(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = f->easy_setopt(handle, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = f->easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = f->easy_setopt(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

// Every information is answered through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    va_list arguments;
    va_start(arguments, info);
    const CurlFunctions* f = Curl();
    const CURLcode result =
        f != nullptr ? f->easy_getinfo(handle, info, va_arg(arguments, void*)) : CURLE_FAILED_INIT;
    va_end(arguments);
    return result;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->easy_strerror(code) : "libcurl is not available";
}

CURLM* curl_multi_init() {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const CurlFunctions* f = Curl();
    return f != nullptr && multi != nullptr ? f->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount,
                          int timeoutMs, int* ready) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_poll(multi, extra, extraCount, timeoutMs, ready)
                        : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->multi_info_read(multi, queued) : nullptr;
}

CURLSH* curl_share_init() {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->share_init() : nullptr;
}

// The data kinds to share are ints, the lock functions function pointers, the user data a
// pointer.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    CURLSHcode result = CURLSHE_INVALID;
    const CurlFunctions* f = Curl();
    if (f != nullptr) {
        switch (option) {
            case CURLSHOPT_SHARE:
            case CURLSHOPT_UNSHARE:
                result = f->share_setopt(share, option, va_arg(arguments, int));
                break;
            case CURLSHOPT_LOCKFUNC:
            case CURLSHOPT_UNLOCKFUNC:
                result = f->share_setopt(share, option, va_arg(arguments, void (*)()));
                break;
            default:
                result = f->share_setopt(share, option, va_arg(arguments, void*));
                break;
        }
    }
    va_end(arguments);
    return result;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    const CurlFunctions* f = Curl();
    return f != nullptr && share != nullptr ? f->share_cleanup(share) : CURLSHE_INVALID;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    const CurlFunctions* f = Curl();
    return f != nullptr ? f->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    const CurlFunctions* f = Curl();
    if (f != nullptr && list != nullptr) {
        f->slist_free_all(list);
    }
}

}  // extern "C"
