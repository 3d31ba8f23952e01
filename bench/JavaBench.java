import beamio.kzp.KzpExtraction;
import beamio.kzp.KzpShot;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Locale;

/** "speed FILE ROUNDS" times the Java loop against the JNI floor; "memory FILE" prints shots read and peak KiB. */
public class JavaBench {
    private static final KzpExtraction kzp = new KzpExtraction();
    private static final int[] ALL = {
        KzpExtraction.REFLECTANCES, KzpExtraction.DEVIATIONS, KzpExtraction.AMPLITUDES, KzpExtraction.TIMES};

    private static native void prepareFloor();
    private static native KzpShot floorShot(boolean withArrays);

    public static void main(String[] arguments) throws IOException {
        if (arguments[0].equals("memory")) {
            long shots = readAll(arguments[1], ALL);
            for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (line.startsWith("VmHWM:")) System.out.println(shots + " " + line.replaceAll("\\D", ""));
            }
            return;
        }
        System.loadLibrary("jni_floor");
        prepareFloor();
        compare("Java, ranges only", arguments[1], null, Integer.parseInt(arguments[2]));
        compare("Java, all four arrays", arguments[1], ALL, Integer.parseInt(arguments[2]));
    }

    private static void compare(String what, String file, int[] options, int rounds) {
        double[] loop = new double[rounds], floor = new double[rounds];
        for (int round = 0; round < rounds; round++) {
            long start = System.nanoTime();
            long shots = readAll(file, options);
            long middle = System.nanoTime();
            buildFloorShots(shots, options != null);
            floor[round] = (double) (System.nanoTime() - middle) / shots;
            loop[round] = (double) (middle - start) / shots;
        }
        System.out.printf(Locale.ROOT, "%-38s %7.2f ns/shot = %.2f x the JNI floor (%.2f)%n",
                          what, median(loop), median(loop) / median(floor), median(floor));
    }

    private static long readAll(String file, int[] options) {
        long handle = kzp.createConnection();
        if (kzp.openConnection(handle, file, options) != 0) throw new IllegalArgumentException(file);
        long shots = 0;
        while (kzp.hasShot(handle)) {
            KzpShot shot = kzp.getNextShot(handle);
            if (shot != null) shots += use(shot);
        }
        kzp.deleteConnection(handle);
        return shots;
    }

    private static void buildFloorShots(long count, boolean withArrays) {
        for (long shots = 0; shots < count;) shots += use(floorShot(withArrays));
    }

    private static int use(KzpShot shot) {
        if (!(shot.getRanges()[1] > 0)) throw new AssertionError();
        return 1;
    }

    private static double median(double[] values) {
        Arrays.sort(values);
        return values[values.length / 2];
    }
}
