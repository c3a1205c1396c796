/* The fiber-local storage functions libc++'s threads use: Wine's <winbase.h> declares them. */
#pragma once
#include <windows.h>
