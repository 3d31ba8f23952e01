package beamio.kzp;

/**
 * One laser shot with its first seven echoes at most, in the scanner's own coordinates. Echo {@code i} lies at
 * {@code origin + ranges[i] * direction}, unless its {@link #getTimes time} says that it belongs to an earlier shot.
 * Each array has one element per echo and is not copied.
 */
public class KzpShot {
    private final int echoCount;
    private final double time;
    private final double originX, originY, originZ;
    private final double directionX, directionY, directionZ;
    private final double[] ranges;
    private float[] reflectances;
    private float[] deviations;
    private float[] amplitudes;
    private double[] times;

    /** Called by the native module, as are the setters. */
    public KzpShot(int echoCount, double time, double originX, double originY, double originZ,
                   double directionX, double directionY, double directionZ, double[] ranges) {
        this.echoCount = echoCount;
        this.time = time;
        this.originX = originX;
        this.originY = originY;
        this.originZ = originZ;
        this.directionX = directionX;
        this.directionY = directionY;
        this.directionZ = directionZ;
        this.ranges = ranges;
    }

    /** Returns the number of echoes, from 0 to 7. */
    public int getEchoCount() { return echoCount; }

    /** Returns the time of the shot in seconds, by the scanner's own clock, or its UTC time for a time-stamped shot. */
    public double getTime() { return time; }

    /** Returns x of the beam's origin, in metres. */
    public double getOriginX() { return originX; }

    /** Returns y of the beam's origin, in metres. */
    public double getOriginY() { return originY; }

    /** Returns z of the beam's origin, in metres. */
    public double getOriginZ() { return originZ; }

    /** Returns x of the beam's direction, a unit vector. */
    public double getDirectionX() { return directionX; }

    /** Returns y of the beam's direction. */
    public double getDirectionY() { return directionY; }

    /** Returns z of the beam's direction. */
    public double getDirectionZ() { return directionZ; }

    /** Returns the ranges in metres; NaN for an echo that is suppressed or whose pulse is not known. */
    public double[] getRanges() { return ranges; }

    /**
     * Returns the reflectances in dB, NaN where there is none and 0 for a software echo; null without
     * {@link KzpExtraction#REFLECTANCES}.
     */
    public float[] getReflectances() { return reflectances; }

    /** Returns the pulse shape deviations; null without {@link KzpExtraction#DEVIATIONS}. */
    public float[] getDeviations() { return deviations; }

    /**
     * Returns the amplitudes: the counts times the stream's amplitude unit, a software echo's count unscaled; null
     * without {@link KzpExtraction#AMPLITUDES}.
     */
    public float[] getAmplitudes() { return amplitudes; }

    /**
     * Returns the time of each echo's pulse in seconds; null without {@link KzpExtraction#TIMES}. A time before
     * {@link #getTime} marks the echo of an earlier shot, which lies on that shot's beam.
     */
    public double[] getTimes() { return times; }

    public void setReflectances(float[] reflectances) { this.reflectances = reflectances; }

    public void setDeviations(float[] deviations) { this.deviations = deviations; }

    public void setAmplitudes(float[] amplitudes) { this.amplitudes = amplitudes; }

    public void setTimes(double[] times) { this.times = times; }
}
