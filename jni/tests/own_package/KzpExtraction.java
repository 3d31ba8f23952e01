package my_org.scan_data;

/** A user's own class, with static methods. Takes a recording and the numbers of shots and exceptions to expect. */
public class KzpExtraction {
    static native long createConnection();
    static native int openConnection(long handle, String uri, int[] options);
    static native boolean hasShot(long handle);
    static native Object getNextShot(long handle);
    static native void deleteConnection(long handle);

    public static void main(String[] arguments) {
        System.loadLibrary("own_package_jni");
        long handle = createConnection();
        if (openConnection(handle, arguments[0], null) != 0) throw new AssertionError("not opened");
        int shots = 0, exceptions = 0;
        while (hasShot(handle)) {
            try {
                if (getNextShot(handle) != null) shots++;
            } catch (IllegalStateException fromConstructor) {
                exceptions++;
            }
        }
        deleteConnection(handle);
        if (shots != Integer.parseInt(arguments[1]) || exceptions != Integer.parseInt(arguments[2])) {
            throw new AssertionError(shots + " shots, " + exceptions + " exceptions");
        }
    }
}
