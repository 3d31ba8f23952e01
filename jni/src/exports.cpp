// The native methods of KzpExtraction. No C++ exception leaves them.
// The build defines BEAMIO_SHOT_CLASS, and BEAMIO_JNI_PREFIX as what the exports' names begin with.

#include "shot_builder.hpp"
#include "shot_reader.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace mpc {
namespace {

/// What the Java `long` of a connection points to.
struct connection_handle {
    std::optional<shot_reader> reader; ///< empty unless opened with success
    shot_builder builder;

    void release(JNIEnv* env) {
        reader.reset();
        builder.reset(env);
    }
};

connection_handle* handle_at(jlong address) {
    return reinterpret_cast<connection_handle*>(static_cast<intptr_t>(address)); // NOLINT(performance-no-int-to-ptr)
}

/// Null unless the handle is open.
shot_reader* reader_at(jlong address) {
    connection_handle* handle = handle_at(address);
    return handle && handle->reader ? &*handle->reader : nullptr;
}

void print_line(const char* text, const char* more = "") {
    std::printf("%s%s\n", text, more);
    std::fflush(stdout);
}

/// Called in a handler: the message of the exception being handled.
const char* current_message() {
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown failure in the native module";
    }
}

/// A message can hold any bytes of a stream, and JNI takes only well-formed text.
std::string as_ascii(std::string_view message) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    for (const char c : message) {
        if (const auto byte = static_cast<unsigned char>(c); byte < 0x80)
            text += c;
        else
            text += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    }
    return text;
}

/// Called in a handler: makes a Java exception of the one being handled, unless Java already has one.
void raise_in_java(JNIEnv* env) {
    if (env->ExceptionCheck())
        return;
    const local type(env, env->FindClass("java/lang/RuntimeException"));
    if (!type.get())
        return;
    try {
        env->ThrowNew(type.get(), as_ascii(current_message()).c_str());
    } catch (const std::bad_alloc& failure) {
        env->ThrowNew(type.get(), failure.what());
    }
}

/// The string in the JVM's default character set, which is that of file names, up to its first zero byte.
std::string bytes_of(JNIEnv* env, jstring text) {
    const local type(env, checked(env->FindClass("java/lang/String")));
    jmethodID get_bytes = checked(env->GetMethodID(type.get(), "getBytes", "()[B"));
    checked(env->EnsureLocalCapacity(2) == JNI_OK);
    const local array(env, static_cast<jbyteArray>(env->CallObjectMethodA(text, get_bytes, nullptr)));
    if (env->ExceptionCheck()) {
        print_line("Exception occured...");
        throw java_exception{};
    }
    const jsize length = env->GetArrayLength(array.get());
    std::string bytes(static_cast<size_t>(length), '\0');
    env->GetByteArrayRegion(array.get(), 0, length, reinterpret_cast<jbyte*>(bytes.data()));
    return bytes.substr(0, bytes.find('\0'));
}

void open(JNIEnv* env, connection_handle& handle, jstring uri, jintArray options) {
    const std::string name = bytes_of(env, uri);
    handle.release(env);
    for (jsize i = 0, count = options ? env->GetArrayLength(options) : 0; i < count; ++i) {
        jint option = 0;
        env->GetIntArrayRegion(options, i, 1, &option);
        handle.builder.enable(option);
    }
    auto connection = beamio::basic_rconnection::create(name);
    connection->open();
    handle.reader.emplace(std::move(connection));
}

jobject next_shot(JNIEnv* env, shot_reader& reader, shot_builder& builder) {
    while (const auto next = reader.next_shot()) {
        if (builder.find_class(env, BEAMIO_SHOT_CLASS))
            return builder.build(env, *next);
        print_line("Finding Shot class failed");
    }
    return nullptr;
}

} // namespace

#define BEAMIO_PASTE(a, b) a##b
#define BEAMIO_JOIN(a, b) BEAMIO_PASTE(a, b)
#define NATIVE_METHOD(Result, name) extern "C" JNIEXPORT Result JNICALL BEAMIO_JOIN(BEAMIO_JNI_PREFIX, name)

NATIVE_METHOD(void, sayHello)(JNIEnv*, jobject) { print_line("Hello from the beamio native module."); }

NATIVE_METHOD(jlong, createConnection)(JNIEnv*, jobject) {
    return reinterpret_cast<intptr_t>(new (std::nothrow) connection_handle);
}

NATIVE_METHOD(jint, openConnection)(JNIEnv* env, jobject, jlong handle, jstring uri, jintArray options) {
    if (handle == 0 || !uri)
        return -1;
    try {
        open(env, *handle_at(handle), uri, options);
        return 0;
    } catch (...) {
        return -1;
    }
}

NATIVE_METHOD(jboolean, hasShot)(JNIEnv*, jobject, jlong handle) {
    const shot_reader* reader = reader_at(handle);
    return reader && reader->has_more();
}

NATIVE_METHOD(jobject, getNextShot)(JNIEnv* env, jobject, jlong handle) {
    shot_reader* reader = reader_at(handle);
    try {
        return reader ? next_shot(env, *reader, handle_at(handle)->builder) : nullptr;
    } catch (...) {
        raise_in_java(env);
        return nullptr;
    }
}

NATIVE_METHOD(jlong, tellg)(JNIEnv*, jobject, jlong handle) {
    const shot_reader* reader = reader_at(handle);
    return reader ? reader->connection->tellg() : 0;
}

NATIVE_METHOD(void, closeConnection)(JNIEnv*, jobject, jlong handle) {
    try {
        if (const shot_reader* reader = reader_at(handle))
            reader->connection->close();
    } catch (...) {
        print_line("Cannot close kzp file: ", current_message());
    }
}

NATIVE_METHOD(void, deleteConnection)(JNIEnv* env, jobject, jlong handle) {
    if (const std::unique_ptr<connection_handle> owned{handle_at(handle)})
        owned->release(env);
}

} // namespace mpc
