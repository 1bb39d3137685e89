/* The scalar types of qzlib's interface, for C++ and C alike. */
#ifndef QZTYPES_H
#define QZTYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef uint8_t UINT8;
typedef int8_t INT8;
typedef uint16_t UINT16;
typedef int16_t INT16;
typedef uint32_t UINT32;
typedef int32_t INT32;
typedef uint8_t BOOLEAN;
typedef float fp32;
typedef double fp64;

#endif
