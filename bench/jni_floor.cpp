// The least that handing a shot to Java can cost: the same KzpShot, built from constants with cached ids.

#include <jni.h>

namespace {

constexpr jsize echoes = 2;
constexpr jdouble doubles[echoes] = {1, 2};
constexpr jfloat floats[echoes] = {1, 2};

// Set by prepareFloor and read by floorShot, so prepareFloor has to run first.
jclass shot_class;
jmethodID constructor, float_setters[3], time_setter;

} // namespace

extern "C" JNIEXPORT void JNICALL Java_JavaBench_prepareFloor(JNIEnv* env, jclass) {
    // FindClass gives a local reference that ends when this call returns. The global one stays
    // valid for later calls, and by keeping the class loaded it keeps the method ids valid too.
    shot_class = static_cast<jclass>(env->NewGlobalRef(env->FindClass(BEAMIO_SHOT_CLASS)));
    constructor = env->GetMethodID(shot_class, "<init>", "(IDDDDDDD[D)V");
    float_setters[0] = env->GetMethodID(shot_class, "setReflectances", "([F)V");
    float_setters[1] = env->GetMethodID(shot_class, "setDeviations", "([F)V");
    float_setters[2] = env->GetMethodID(shot_class, "setAmplitudes", "([F)V");
    time_setter = env->GetMethodID(shot_class, "setTimes", "([D)V");
}

extern "C" JNIEXPORT jobject JNICALL Java_JavaBench_floorShot(JNIEnv* env, jclass, jboolean with_arrays) {
    jdoubleArray ranges = env->NewDoubleArray(echoes);
    env->SetDoubleArrayRegion(ranges, 0, echoes, doubles);
    // One int, seven doubles and an array, in the order of the constructor's signature. JNI reads
    // the union members by that signature, so a changed order would pass wrong values.
    const jvalue arguments[] = {{.i = echoes}, {.d = 1}, {.d = 0}, {.d = 0},     {.d = 0},
                                {.d = 0},      {.d = 0}, {.d = 1}, {.l = ranges}};
    jobject shot = env->NewObjectA(shot_class, constructor, arguments);
    if (!with_arrays)
        return shot;

    // A fresh array per setter, so that three allocations and copies are part of the cost.
    for (jmethodID setter : float_setters) {
        jfloatArray array = env->NewFloatArray(echoes);
        env->SetFloatArrayRegion(array, 0, echoes, floats);
        const jvalue argument{.l = array};
        env->CallVoidMethodA(shot, setter, &argument);
    }
    jdoubleArray times = env->NewDoubleArray(echoes);
    env->SetDoubleArrayRegion(times, 0, echoes, doubles);
    const jvalue argument{.l = times};
    env->CallVoidMethodA(shot, time_setter, &argument);
    return shot;
}
