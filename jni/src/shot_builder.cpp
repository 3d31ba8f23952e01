/*
 * Turns a finished shot into a Java object through JNI. Each echo member is copied into a
 * primitive Java array; the ranges go to the constructor, and the switched-on members then go
 * through one setter call each. Options must be enabled before the class is looked up, because the
 * lookup resolves method IDs only for enabled setters and is not repeated while the class is held.
 * A failed JNI call throws, and the `local` wrappers drop their references on the way out.
 */
#include "shot_builder.hpp"

#include <array>
#include <new>

namespace mpc {
namespace {

/// A Java array of one member of each echo.
template <class Value>
auto array_of(JNIEnv* env, const shot& source, Value shot_echo::*member) {
    // Sized for the cap that `take_shot` keeps, so at most 7 echoes are written and the index
    // stays in range. With no echoes the Java array has length 0, not null.
    std::array<Value, max_shot_echoes> values{};
    for (size_t i = 0; i < source.echoes.size(); ++i)
        values[i] = source.echoes[i].*member;
    const auto count = static_cast<jsize>(source.echoes.size());
    if constexpr (std::is_same_v<Value, double>) {
        local array(env, checked(env->NewDoubleArray(count)));
        env->SetDoubleArrayRegion(array.get(), 0, count, values.data());
        return array;
    } else {
        local array(env, checked(env->NewFloatArray(count)));
        env->SetFloatArrayRegion(array.get(), 0, count, values.data());
        return array;
    }
}

} // namespace

void shot_builder::enable(jint option) {
    // Switching on is sticky: with codes 2, 9, 2 the first enables reflectances, 9 matches nothing
    // and the repeated 2 changes nothing.
    for (setter* each : {&reflectances, &deviations, &amplitudes, &times})
        each->enabled = each->enabled || each->option == option;
}

bool shot_builder::find_class(JNIEnv* env, const char* name) {
    if (shot_class)
        return true;
    const local found(env, env->FindClass(name));
    if (!found.get()) {
        // A failed `FindClass` leaves an exception pending. It is cleared because the caller
        // learns of the missing class from the return value.
        env->ExceptionClear();
        return false;
    }
    // The descriptor must match the order in `build`: an int echo count, seven doubles for time,
    // origin and direction, then the range array.
    constructor = checked(env->GetMethodID(found.get(), "<init>", "(IDDDDDDD[D)V"));
    for (setter* each : {&reflectances, &deviations, &amplitudes, &times})
        if (each->enabled)
            each->method = checked(env->GetMethodID(found.get(), each->name, each->descriptor));
    // Stored last, so that a lookup that throws leaves `shot_class` null and the next call starts
    // over. The global reference is needed because `found` is deleted on return, and it keeps the
    // class loaded, without which the method IDs would be invalid.
    shot_class = static_cast<jclass>(env->NewGlobalRef(found.get()));
    // The one JNI function that may fail without raising anything.
    if (!shot_class)
        throw std::bad_alloc();
    return true;
}

template <class Value>
void shot_builder::set(JNIEnv* env, jobject object, const setter& via, const shot& source, Value shot_echo::*member) {
    if (!via.enabled)
        return;
    const auto array = array_of(env, source, member);
    const jvalue argument{.l = array.get()};
    env->CallVoidMethodA(object, via.method, &argument);
    // A void call has no result to test, so only the exception check shows a failure. It must come
    // before the next setter's JNI calls.
    checked(!env->ExceptionCheck());
}

jobject shot_builder::build(JNIEnv* env, const shot& source) const {
    const auto ranges = array_of(env, source, &shot_echo::range);
    const jvalue arguments[] = {{.i = static_cast<jint>(source.echoes.size())},
                                {.d = source.time},
                                {.d = source.origin.x},
                                {.d = source.origin.y},
                                {.d = source.origin.z},
                                {.d = source.direction.x},
                                {.d = source.direction.y},
                                {.d = source.direction.z},
                                {.l = ranges.get()}};
    local object(env, checked(env->NewObjectA(shot_class, constructor, arguments)));
    set(env, object.get(), reflectances, source, &shot_echo::reflectance);
    set(env, object.get(), deviations, source, &shot_echo::deviation);
    set(env, object.get(), amplitudes, source, &shot_echo::amplitude);
    set(env, object.get(), times, source, &shot_echo::time);
    // Until here a throwing setter still deletes the half-filled object; from here the reference
    // is the caller's.
    return object.release();
}

void shot_builder::reset(JNIEnv* env) {
    if (shot_class)
        env->DeleteGlobalRef(shot_class);
    *this = {};
}

} // namespace mpc
