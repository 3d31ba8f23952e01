// Loads the module as a JVM would, and calls it by the names of its exports.

#include "stand_in_jvm.hpp"

#include <support/expect.hpp>
#include <support/scans.hpp>
#include <support/streams.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace beamio::test {
namespace {

void* export_named(const std::string& method) {
    const std::string name = EXPORT_PREFIX + method;
#ifdef _WIN32
    // Static, so the module is loaded on the first lookup and the same handle serves all later
    // ones.
    static const HMODULE library = LoadLibraryA(MODULE_FILE);
    auto* address = reinterpret_cast<void*>(GetProcAddress(library, name.c_str()));
#else
    static void* const library = dlopen(MODULE_FILE, RTLD_NOW);
    void* address = dlsym(library, name.c_str());
#endif
    return address ? address : throw std::runtime_error("no export " + name);
}

struct native_module : ::testing::Test {
    template <class Result = void, class... Arguments>
    Result call(const char* method, Arguments... arguments) {
        using function = Result(JNICALL*)(JNIEnv*, jobject, Arguments...);
        // The cast hides any mismatch from the compiler: the deduced argument types must be
        // exactly those of the export, which is why handles are passed as `jlong`. The receiver
        // object is null.
        return reinterpret_cast<function>(export_named(method))(&jvm, nullptr, arguments...);
    }

    jint open(const std::string& uri, const std::vector<double>& options) {
        return call<jint>("openConnection", handle, jvm.make<jstring>({uri, {}}), jvm.make<jintArray>({"", options}));
    }

    /// Null or the shot, whose reference Java would let go of.
    const stand_in_jvm::object* next() {
        const auto shot = call<jobject>("getNextShot", handle);
        // Java would drop the returned reference itself, so it is taken off the count by hand;
        // otherwise the zero check in `TearDown` would fail for each shot.
        jvm.local_references -= shot ? 1 : 0;
        return shot ? &stand_in_jvm::at(shot) : nullptr;
    }

    void TearDown() override {
        call("closeConnection", handle);
        call("deleteConnection", handle);
        // Checked only after closing and deleting, since the module may hold references while a
        // connection is open. Every test of this fixture thus doubles as a leak test.
        EXPECT_EQ(jvm.local_references, 0);
        EXPECT_EQ(jvm.global_references, 0);
    }

    stand_in_jvm jvm;
    temporary_folder folder;
    // Must be declared after `jvm`, because members are initialized in order and this call already
    // passes its address.
    const jlong handle = call<jlong>("createConnection");
    const words shot = make<laser_shot_2angles>({1 << 19, 0, 0});
};

TEST_F(native_module, hands_out_shots_and_failures_in_order) {
    const words cut_short = raw_packet({42, 0}, {1});
    const std::string bytes = recording(measurement({shot, make<echo>({2048, 10, -6, 0, 3}), shot, cut_short}));
    call("sayHello");
    // The path goes on after an embedded NUL, and opening must still succeed. The codes come
    // unordered, with an unknown 9 and a repeated 2, yet the setters below are expected once each
    // and in a fixed order.
    ASSERT_EQ(open(folder.write("scan.kzp", bytes) + '\0' + "ignored", {5, 9, 4, 3, 2, 2}), 0);

    const auto* first = next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "<init>(IDDDDDDD[D)V"
                           "setReflectances([F)V"
                           "setDeviations([F)V"
                           "setAmplitudes([F)V"
                           "setTimes([D)V");
    // In order: 1 echo, time 0.5, origin 0 0 0, direction 0 0 1, range 2, then reflectance -1.5,
    // deviation 3, amplitude 2.5 and echo time 0.5.
    EXPECT_EQ(first->numbers, (std::vector<double>{1, 0.5, 0, 0, 0, 0, 0, 1, 2, -1.5, 3, 2.5, 0.5}));
    EXPECT_FALSE(next());
    EXPECT_EQ(std::exchange(jvm.pending, ""), "java/lang/RuntimeException: Missing data for packet.");
    EXPECT_TRUE(call<jboolean>("hasShot", handle));
    EXPECT_TRUE(next());
    EXPECT_FALSE(call<jboolean>("hasShot", handle));
    EXPECT_EQ(call<jlong>("tellg", handle), std::ssize(bytes));
}

TEST_F(native_module, a_failure_of_any_one_jni_call_leaks_nothing_and_is_never_silent) {
    const std::string path = folder.write("scan.kzp", recording(measurement({shot, shot, shot})));
    int failing_call = 0;
    do {
        // Round n makes the nth fallible call fail. The rounds end once n exceeds the number of
        // such calls, when the counter stays above 0.
        jvm.calls_until_failure = ++failing_call;
        ::testing::internal::CaptureStdout();
        const bool opened = open(path, {2, 5}) == 0;
        int shots = 0;
        // Starts at 1 if opening itself left an exception, and at 0 otherwise.
        size_t exceptions = !std::exchange(jvm.pending, "").empty();
        while (opened && call<jboolean>("hasShot", handle)) {
            shots += next() ? 1 : 0;
            exceptions += !std::exchange(jvm.pending, "").empty();
        }
        const bool class_missing = ::testing::internal::GetCapturedStdout().starts_with("Finding Shot class failed");
        const bool failed = jvm.calls_until_failure <= 0;
        // One injected failure must surface as exactly one exception, except for a missing class,
        // which is reported on standard output instead.
        EXPECT_EQ(exceptions, failed && !class_missing) << failing_call;
        // A failure after opening costs one of the three shots; a failed opening yields none.
        EXPECT_EQ(shots, !opened ? 0 : failed ? 2 : 3) << failing_call;
        EXPECT_EQ(jvm.local_references, 0) << failing_call;
    } while (jvm.calls_until_failure <= 0);
    // The last round is the first without a failure, so this demands at least 20 fallible calls
    // and keeps the loop from passing by ending early.
    EXPECT_GT(failing_call, 20);
}

} // namespace
} // namespace beamio::test
