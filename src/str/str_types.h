// The integer types of the area, from the compiler's own definitions, so
// the area needs no header beyond the library's.
#pragma once

typedef __SIZE_TYPE__    size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;
typedef __INT8_TYPE__    int8_t;
typedef __UINT8_TYPE__   uint8_t;
typedef __UINT32_TYPE__  uint32_t;
typedef __UINTPTR_TYPE__ uintptr_t;
