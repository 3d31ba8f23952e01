package beamio.kzp;

/**
 * Reads the laser shots of a recording or of a live scanner.
 *
 * <p>For each source, call {@link #createConnection}, {@link #openConnection}, then {@link #getNextShot} until it
 * answers null, then {@link #closeConnection} and {@link #deleteConnection}. Handles are independent of each other.
 * Any thread may use a handle, but only one at a time.
 */
public class KzpExtraction {
    /** Option code: shots carry {@link KzpShot#getReflectances reflectances}. */
    public static final int REFLECTANCES = 2;
    /** Option code: shots carry {@link KzpShot#getDeviations deviations}. */
    public static final int DEVIATIONS = 3;
    /** Option code: shots carry {@link KzpShot#getAmplitudes amplitudes}. */
    public static final int AMPLITUDES = 4;
    /** Option code: shots carry {@link KzpShot#getTimes times}. */
    public static final int TIMES = 5;

    static {
        System.loadLibrary("kzp_jni");
    }

    /** Prints a greeting on standard output, to show that the native module is loaded. */
    public native void sayHello();

    /** Returns a new handle, which holds native memory until {@link #deleteConnection}; 0 if there is none. */
    public native long createConnection();

    /**
     * Opens a source, after releasing the one that the handle had.
     *
     * @param uri a file's path, or a URI of the scheme {@code file}, {@code qstr} or {@code qdgm}
     * @param options option codes, of which unknown ones are ignored; may be null
     * @return 0, or -1 if the source did not open
     */
    public native int openConnection(long handle, String uri, int[] options);

    /**
     * Returns false once all shots and failures have been handed out. It reads nothing, so {@link #getNextShot} may
     * still answer null after true.
     */
    public native boolean hasShot(long handle);

    /**
     * Returns the next shot, waiting for it if the source is a live one, or null at the end.
     *
     * <p>Other Java exceptions can come out too, each costing its shot, after which the next call goes on with the next
     * shot: any that a constructor or setter of {@link KzpShot} throws, an {@link OutOfMemoryError}, and for every shot
     * a {@link NoSuchMethodError} when {@code KzpShot} lacks its constructor or a setter that an option asks for.
     *
     * @throws RuntimeException for a damaged packet, after which the next call goes on with the next packet, or for a
     *     failure of the source, which has then ended
     */
    public native KzpShot getNextShot(long handle);

    /**
     * Returns the number of bytes read from the source so far, including those read ahead. Where a {@code .qzv} file
     * corrects the header, the bytes that the correction read count as well.
     */
    public native long tellg(long handle);

    /** Closes a network connection. Files stay open until {@link #deleteConnection}. */
    public native void closeConnection(long handle);

    /**
     * Frees the handle. It must not be used again: any later call with it, even a second {@code deleteConnection},
     * reaches freed memory and can end the JVM.
     */
    public native void deleteConnection(long handle);
}
