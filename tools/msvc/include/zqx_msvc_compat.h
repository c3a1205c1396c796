/* What libc++ expects of a Microsoft C runtime and Wine's runtime headers leave out. Every
 * translation unit of the Microsoft-ABI build includes this first (the toolchain file passes
 * -include), C and C++ alike; the functions themselves are all in ucrtbase.dll. */
#ifndef ZQX_MSVC_COMPAT_H
#define ZQX_MSVC_COMPAT_H

/* The compiler has structured exception handling: <excpt.h> then names its intrinsics
 * (GetExceptionCode, ...) as the Microsoft headers do. */
#define USE_COMPILER_EXCEPTIONS

/* Wine's winnt.h defines the 64-bit and pointer interlocked operations as inline functions on
 * i386 under the intrinsics' names, which clang already knows as builtins: the inline forms get
 * names of their own, and the InterlockedXxx macros still reach them. */
#define _InterlockedAnd64 zqx_wine_InterlockedAnd64
#define _InterlockedOr64 zqx_wine_InterlockedOr64
#define _InterlockedXor64 zqx_wine_InterlockedXor64
#define _InterlockedIncrement64 zqx_wine_InterlockedIncrement64
#define _InterlockedDecrement64 zqx_wine_InterlockedDecrement64
#define _InterlockedExchangeAdd64 zqx_wine_InterlockedExchangeAdd64
#define _InterlockedExchangePointer zqx_wine_InterlockedExchangePointer
#define _InterlockedCompareExchangePointer zqx_wine_InterlockedCompareExchangePointer

/* Only Wine's own corecrt.h here: in C++ the other C headers are libc++'s wrappers, which need
 * what this header supplies. */
#include <corecrt.h>

#ifdef __cplusplus
extern "C" {
#endif

struct tm;

/* Exported by ucrtbase.dll, undeclared by the headers. */
_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP float __cdecl nexttowardf(float, long double);
_ACRTIMP long double __cdecl nexttowardl(long double, long double);
_ACRTIMP long double __cdecl wcstold(const wchar_t*, wchar_t**);
_ACRTIMP float __cdecl _strtof_l(const char*, char**, _locale_t);
_ACRTIMP double __cdecl _strtod_l(const char*, char**, _locale_t);
#define ZQX_CTYPE_L(name) _ACRTIMP int __cdecl _##name##_l(int, _locale_t);
ZQX_CTYPE_L(isalnum)
ZQX_CTYPE_L(isalpha)
ZQX_CTYPE_L(isblank)
ZQX_CTYPE_L(iscntrl) ZQX_CTYPE_L(isdigit) ZQX_CTYPE_L(isgraph) ZQX_CTYPE_L(islower)
    ZQX_CTYPE_L(isprint) ZQX_CTYPE_L(ispunct) ZQX_CTYPE_L(isspace) ZQX_CTYPE_L(isupper)
        ZQX_CTYPE_L(isxdigit) ZQX_CTYPE_L(tolower) ZQX_CTYPE_L(toupper)
#undef ZQX_CTYPE_L
            _ACRTIMP size_t
    __cdecl _strftime_l(char*, size_t, const char*, const struct tm*, _locale_t);
_ACRTIMP int __cdecl _iswcntrl_l(wint_t, _locale_t);
_ACRTIMP int __cdecl _iswxdigit_l(wint_t, _locale_t);
_ACRTIMP const unsigned short* __cdecl __pctype_func(void);
_ACRTIMP int __cdecl ___mb_cur_max_l_func(_locale_t);
/* Wine's mbstate_t is an int. */
_ACRTIMP errno_t __cdecl wcrtomb_s(size_t*, char*, size_t, wchar_t, int*);
_ACRTIMP int* __cdecl __sys_nerr(void);
#define _sys_nerr (*__sys_nerr())
_ACRTIMP errno_t __cdecl _localtime32_s(struct tm*, const __time32_t*);
_ACRTIMP errno_t __cdecl _localtime64_s(struct tm*, const __time64_t*);
_ACRTIMP int __cdecl ___mb_cur_max_func(void);
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int, unsigned int);

/* The debug runtime's report file, which this (release) runtime does not have: as in its other
 * report functions, setting it does nothing. */
#ifndef _CRTDBG_FILE_STDERR
#define _CRTDBG_FILE_STDERR ((void*)-5)
#define _CrtSetReportFile(type, file) ((void*)0)
#endif

#ifndef MB_CUR_MAX
#define MB_CUR_MAX ___mb_cur_max_func()
#endif

#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif

typedef int sig_atomic_t;

_ACRTIMP errno_t __cdecl _gmtime32_s(struct tm*, const __time32_t*);
_ACRTIMP errno_t __cdecl _gmtime64_s(struct tm*, const __time64_t*);

/* The runtime exports only the forms with the width of time_t in the name; Wine's headers give
 * 32-bit Windows a 32-bit time_t. */
#ifdef _USE_32BIT_TIME_T
static __inline errno_t localtime_s(struct tm* out, const time_t* t) {
    return _localtime32_s(out, t);
}
static __inline errno_t gmtime_s(struct tm* out, const time_t* t) {
    return _gmtime32_s(out, t);
}
#else
static __inline errno_t localtime_s(struct tm* out, const time_t* t) {
    return _localtime64_s(out, t);
}
static __inline errno_t gmtime_s(struct tm* out, const time_t* t) {
    return _gmtime64_s(out, t);
}
#endif

/* Stack-or-heap allocation: here always the heap (<stdlib.h> declares malloc and free). */
#define _malloca(size) malloc(size)
#define _freea(p) free(p)

#ifdef __cplusplus
}

/* long double is double in this ABI: the C++ overloads a Microsoft runtime makes inline (the
 * builtins call the double functions without needing <math.h> here). */
// clang-format off
#define ZQX_LD1(name) \
    inline long double name##l(long double x) { return __builtin_##name(static_cast<double>(x)); }
#define ZQX_LD2(name) \
    inline long double name##l(long double x, long double y) { \
        return __builtin_##name(static_cast<double>(x), static_cast<double>(y)); \
    }
ZQX_LD1(acos) ZQX_LD1(asin) ZQX_LD1(atan) ZQX_LD2(atan2) ZQX_LD1(ceil) ZQX_LD1(cos) ZQX_LD1(cosh)
ZQX_LD1(exp) ZQX_LD1(fabs) ZQX_LD1(floor) ZQX_LD2(fmod) ZQX_LD1(log) ZQX_LD1(log10) ZQX_LD2(pow)
ZQX_LD1(sin) ZQX_LD1(sinh) ZQX_LD1(sqrt) ZQX_LD1(tan) ZQX_LD1(tanh) ZQX_LD1(acosh) ZQX_LD1(asinh)
ZQX_LD1(atanh) ZQX_LD1(cbrt) ZQX_LD1(erf) ZQX_LD1(erfc) ZQX_LD1(exp2) ZQX_LD1(expm1) ZQX_LD2(fdim)
ZQX_LD2(fmax) ZQX_LD2(fmin) ZQX_LD2(hypot) ZQX_LD1(lgamma) ZQX_LD1(log1p) ZQX_LD1(log2)
ZQX_LD1(logb) ZQX_LD1(nearbyint) ZQX_LD2(nextafter) ZQX_LD2(remainder) ZQX_LD1(tgamma)
#undef ZQX_LD1
#undef ZQX_LD2
inline long double frexpl(long double x, int* e) {
    return __builtin_frexp(static_cast<double>(x), e);
}
inline long double ldexpl(long double x, int e) {
    return __builtin_ldexp(static_cast<double>(x), e);
}
inline long double scalbnl(long double x, int e) {
    return __builtin_scalbn(static_cast<double>(x), e);
}
inline long double scalblnl(long double x, long e) {
    return __builtin_scalbln(static_cast<double>(x), e);
}
inline int ilogbl(long double x) { return __builtin_ilogb(static_cast<double>(x)); }
inline long double modfl(long double x, long double* i) {
    double whole;
    const double r = __builtin_modf(static_cast<double>(x), &whole);
    *i = whole;
    return r;
}
inline long double remquol(long double x, long double y, int* q) {
    return __builtin_remquo(static_cast<double>(x), static_cast<double>(y), q);
}
// clang-format on
#endif

#endif
