package my_org.scan_data;

/** Has no setters, and refuses the second shot. */
class KzpShot {
    private static int count;

    KzpShot(int echoCount, double time, double x, double y, double z, double u, double v, double w, double[] ranges) {
        if (++count == 2) throw new IllegalStateException();
    }
}
