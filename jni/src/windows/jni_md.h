// What jni.h needs to know about Windows, for a cross build whose JDK describes only its own system.

#pragma once

#include <cstdint>

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

using jbyte = std::int8_t;
using jint = std::int32_t;
using jlong = std::int64_t;
