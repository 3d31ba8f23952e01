import beamio.kzp.KzpExtraction;
import beamio.kzp.KzpShot;
import java.util.Locale;

/** Prints the first shots of a source and then its totals. */
public class PrintShots {
    public static void main(String[] arguments) {
        KzpExtraction kzp = new KzpExtraction();
        long handle = kzp.createConnection();
        boolean sound = false;
        try {
            if (kzp.openConnection(handle, arguments[0], new int[] {KzpExtraction.AMPLITUDES}) == 0) {
                sound = printShots(kzp, handle);
            } else {
                System.err.println("Could not open " + arguments[0]);
            }
        } finally {
            kzp.closeConnection(handle);
            kzp.deleteConnection(handle);
        }
        System.exit(sound ? 0 : 1);
    }

    /** Returns whether the source was read without a failure. */
    private static boolean printShots(KzpExtraction kzp, long handle) {
        long shots = 0, echoes = 0, failures = 0;
        while (kzp.hasShot(handle)) {
            try {
                KzpShot shot = kzp.getNextShot(handle);
                if (shot == null) break;
                if (shots++ < 5) print(shot);
                echoes += shot.getEchoCount();
            } catch (RuntimeException failure) { // a damaged packet, or the end of a broken source
                System.err.println(failure.getMessage());
                failures++;
            }
        }
        System.out.printf("%d shots, %d echoes, %d failures, %d bytes%n", shots, echoes, failures, kzp.tellg(handle));
        return failures == 0;
    }

    private static void print(KzpShot shot) {
        System.out.printf(Locale.ROOT, "%.4f s  direction (%.4f, %.4f, %.4f)",
                          shot.getTime(), shot.getDirectionX(), shot.getDirectionY(), shot.getDirectionZ());
        for (int i = 0; i < shot.getEchoCount(); i++) {
            System.out.printf(Locale.ROOT, "  range %.4f m, amplitude %.2f",
                              shot.getRanges()[i], shot.getAmplitudes()[i]);
        }
        System.out.println();
    }
}
