#pragma once

#include "java_calls.hpp"
#include "mypointcloud.hpp"

namespace mpc {

/// Makes `KzpShot` objects. Every call brings its own thread's `env`, and throws `java_exception` when JNI fails.
class shot_builder {
public:
    /// Switches on the per-echo array that an option code of `openConnection` stands for; ignores other codes.
    void enable(jint option);

    /// Looks the class and its methods up, unless that has been done. Returns false when there is no such class.
    bool find_class(JNIEnv* env, const char* name);

    /// Returns a local reference. Needs a successful `find_class`.
    jobject build(JNIEnv* env, const shot& source) const;

    /// Lets go of the class and switches all arrays off. A destructor could not, having no `env`.
    void reset(JNIEnv* env);

private:
    struct setter {
        jint option;
        const char* name;
        const char* descriptor;
        bool enabled = false;
        jmethodID method = nullptr;
    };

    template <class Value>
    static void set(JNIEnv* env, jobject object, const setter& via, const shot& source, Value shot_echo::*member);

    jclass shot_class = nullptr; ///< a global reference
    jmethodID constructor = nullptr;
    setter reflectances{2, "setReflectances", "([F)V"};
    setter deviations{3, "setDeviations", "([F)V"};
    setter amplitudes{4, "setAmplitudes", "([F)V"};
    setter times{5, "setTimes", "([D)V"};
};

} // namespace mpc
