/*
 * Implements a small JNI function table over plain C++ objects. References and method IDs are
 * pointers to heap entries that hold a text and a list of numbers, so a test can read back what
 * was called and with which values. Calls that can fail pass through one countdown, which injects
 * a single failure at a chosen call. Creating and deleting references only moves counters; the
 * entries themselves stay in the heap.
 */
#include "stand_in_jvm.hpp"

#include <gtest/gtest.h>

namespace beamio::test {
namespace {

using object = stand_in_jvm::object;

// Works because the environment pointer handed to the module is the address of a `stand_in_jvm`,
// which derives from `JNIEnv`.
stand_in_jvm& jvm(JNIEnv* env) { return *static_cast<stand_in_jvm*>(env); }

template <class Reference>
object& at(Reference reference) {
    return stand_in_jvm::at(reference);
}

bool fails(JNIEnv* env) {
    EXPECT_EQ(jvm(env).pending, "");
    // Starting at 1, the very first call fails. Starting at the default 0, the count goes to -1
    // and on down, so nothing is injected.
    if (--jvm(env).calls_until_failure == 0)
        jvm(env).pending = "injected";
    return !jvm(env).pending.empty();
}

template <class Reference>
Reference new_local(JNIEnv* env, object content) {
    // Tested before counting, so a failed creation leaves no reference to release.
    if (fails(env))
        return nullptr;
    ++jvm(env).local_references;
    return jvm(env).make<Reference>(std::move(content));
}

template <class Array>
Array JNICALL new_array(JNIEnv* env, jsize length) {
    return new_local<Array>(env, {"", std::vector<double>(static_cast<size_t>(length))});
}

template <class Array, class Value>
void JNICALL set_region(JNIEnv*, Array array, jsize start, jsize count, const Value* values) {
    for (jsize i = 0; i < count; ++i)
        at(array).numbers.at(static_cast<size_t>(start + i)) = values[i];
}

template <class Array, class Value>
void JNICALL get_region(JNIEnv*, Array array, jsize start, jsize count, Value* values) {
    for (jsize i = 0; i < count; ++i)
        values[i] = static_cast<Value>(at(array).numbers.at(static_cast<size_t>(start + i)));
}

jsize JNICALL array_length(JNIEnv*, jarray array) { return static_cast<jsize>(at(array).numbers.size()); }

jclass JNICALL find_class(JNIEnv* env, const char* name) { return new_local<jclass>(env, {name, {}}); }

jmethodID JNICALL get_method(JNIEnv* env, jclass, const char* name, const char* descriptor) {
    // Name and descriptor are joined so that a recorded call shows both. Method IDs are not
    // references and are not counted.
    return fails(env) ? nullptr : jvm(env).make<jmethodID>({std::string(name) + descriptor, {}});
}

jint JNICALL ensure_capacity(JNIEnv* env, jint) { return fails(env) ? JNI_ERR : JNI_OK; }

jobject JNICALL get_bytes(JNIEnv* env, jobject string, jmethodID, const jvalue*) {
    const auto* bytes = reinterpret_cast<const jbyte*>(at(string).text.data());
    // The bytes are stored as signed numbers, as in a Java byte array: 0xFF becomes -1, and
    // `get_region` turns it back into the same `jbyte`.
    return new_local<jobject>(env, {"", {bytes, bytes + at(string).text.size()}});
}

/// A shot's text lists the methods called on it, and its numbers all their arguments.
void record_call(object& shot, jmethodID method, jobject array) {
    shot.text += at(method).text;
    shot.numbers.insert(shot.numbers.end(), at(array).numbers.begin(), at(array).numbers.end());
}

jobject JNICALL new_shot(JNIEnv* env, jclass, jmethodID constructor, const jvalue* arguments) {
    object shot{"", {static_cast<double>(arguments[0].i)}};
    // Follows the constructor's descriptor: argument 0 is the int, 1 to 7 are the doubles and 8 is
    // the array, which `record_call` appends.
    for (int i = 1; i <= 7; ++i)
        shot.numbers.push_back(arguments[i].d);
    record_call(shot, constructor, arguments[8].l);
    return new_local<jobject>(env, shot);
}

void JNICALL call_setter(JNIEnv* env, jobject shot, jmethodID setter, const jvalue* arguments) {
    if (!fails(env))
        record_call(at(shot), setter, arguments[0].l);
}

jobject JNICALL new_global(JNIEnv* env, jobject reference) {
    // The same pointer serves as global and local reference; only the counters tell them apart.
    ++jvm(env).global_references;
    return reference;
}

void JNICALL delete_global(JNIEnv* env, jobject) { --jvm(env).global_references; }
// Deleting, like checking and clearing below, skips `fails`, because JNI allows these calls while
// an exception is pending.
void JNICALL delete_local(JNIEnv* env, jobject) { --jvm(env).local_references; }
jboolean JNICALL check_exception(JNIEnv* env) { return !jvm(env).pending.empty(); }
void JNICALL clear_exception(JNIEnv* env) { jvm(env).pending.clear(); }

jint JNICALL throw_new(JNIEnv* env, jclass type, const char* message) {
    // A class's text is its name, so the result reads like "java/lang/RuntimeException: Missing
    // data for packet."
    jvm(env).pending = at(type).text + ": " + message;
    return JNI_OK;
}

} // namespace

// Only the table's address is taken here, before the table itself is initialized. Entries not set
// below stay null, so a module that starts using another JNI function needs it added.
stand_in_jvm::stand_in_jvm() : JNIEnv{&table} {
    table.FindClass = find_class;
    table.GetMethodID = get_method;
    table.EnsureLocalCapacity = ensure_capacity;
    table.CallObjectMethodA = get_bytes;
    table.NewObjectA = new_shot;
    table.CallVoidMethodA = call_setter;
    // The table entry's type selects the template arguments, so one function serves both element
    // types.
    table.NewDoubleArray = new_array;
    table.NewFloatArray = new_array;
    table.SetDoubleArrayRegion = set_region;
    table.SetFloatArrayRegion = set_region;
    table.GetByteArrayRegion = get_region;
    table.GetIntArrayRegion = get_region;
    table.GetArrayLength = array_length;
    table.NewGlobalRef = new_global;
    table.DeleteGlobalRef = delete_global;
    table.DeleteLocalRef = delete_local;
    table.ExceptionCheck = check_exception;
    table.ExceptionClear = clear_exception;
    table.ThrowNew = throw_new;
}

} // namespace beamio::test
