import beamio.kzp.KzpExtraction;
import beamio.kzp.KzpShot;
import java.io.IOException;
import java.io.OutputStream;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/** Drives the real module from a real JVM. Its argument is the sample recording. */
public class BridgeTest {
    private static final KzpExtraction kzp = new KzpExtraction();
    private static final ExecutorService threads = Executors.newCachedThreadPool();
    private static final InetAddress loopback = InetAddress.getLoopbackAddress();
    private static final int[] ALL = {
        KzpExtraction.REFLECTANCES, KzpExtraction.DEVIATIONS, KzpExtraction.AMPLITUDES, KzpExtraction.TIMES};
    private static final int ROOM_SHOTS = 180 * 90;

    // Start words, the second words of long-form prefixes, and the codes of subpackages.
    private static final int START = -1, SHOT = 10 << 16, ECHO = 42 << 16, PACKED = 86 << 16;
    private static final int SHOT_KEY = 1, SAME_SHOT_AGAIN = 3, UNKNOWN_CODE = 7;

    private static String room;
    private static byte[] roomBytes;

    public static void main(String[] arguments) throws Exception {
        room = arguments[0];
        roomBytes = Files.readAllBytes(Paths.get(room));
        try {
            kzp.sayHello();
            theSampleShowsTheRoom();
            optionsChooseTheArraysOfAtMostSevenEchoes();
            queuedShotsAndFailuresComeInOrder();
            aBrokenSourceEnds();
            handlesThatAreNotOpenAreHarmless();
            aServerDeliversTheRoomAndThenItsOwnWords();
            datagramsDeliverTheStartOfTheRoom();
            handlesAreIndependentAndMoveBetweenThreads();
        } finally {
            threads.shutdownNow();
        }
    }

    static void theSampleShowsTheRoom() {
        long handle = open(room, null);
        expectRoom(drain(handle), ROOM_SHOTS);
        expect(kzp.tellg(handle), (long) roomBytes.length);
        finish(handle);
    }

    static void optionsChooseTheArraysOfAtMostSevenEchoes() throws IOException {
        List<Integer> words = new ArrayList<>(Arrays.asList(START, SHOT, 20_000_000));
        for (int i = 1; i <= 9; i++) Collections.addAll(words, START, ECHO, i, 50 * i << 16 | 100 * i, -i << 16);
        Collections.addAll(words, START, SHOT, 0, START, SHOT, 0);
        String file = recording(words.stream().mapToInt(word -> word).toArray());

        long handle = open(file, ALL);
        KzpShot shot = kzp.getNextShot(handle);
        expect(shot.getEchoCount(), 7);
        expect(shot.getRanges(), new double[] {1, 2, 3, 4, 5, 6, 7});
        expect(shot.getAmplitudes(), new float[] {1, 2, 3, 4, 5, 6, 7});
        expect(shot.getReflectances(), new float[] {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f});
        expect(shot.getDeviations(), new float[] {-1, -2, -3, -4, -5, -6, -7});
        expect(shot.getTimes(), new double[] {2, 2, 2, 2, 2, 2, 2});
        expect(kzp.getNextShot(handle).getTimes(), new double[0]);
        expect(kzp.getNextShot(handle), null); // nothing ends the third shot

        expect(kzp.openConnection(handle, file, new int[] {2, 9}), 0);
        shot = kzp.getNextShot(handle);
        expect(shot.getReflectances().length, 7);
        expect(new Object[] {shot.getAmplitudes(), shot.getDeviations(), shot.getTimes()}, new Object[3]);
        finish(handle);
    }

    static void queuedShotsAndFailuresComeInOrder() throws IOException {
        int[] packet = {START, PACKED, SHOT_KEY, 0, 0, SAME_SHOT_AGAIN, SAME_SHOT_AGAIN, UNKNOWN_CODE};
        int[] twice = Arrays.copyOf(packet, 2 * packet.length);
        System.arraycopy(packet, 0, twice, packet.length, packet.length);
        String failure = "Unknown subpackage v2: 7";
        expect(outline(recording(twice)), Arrays.asList("shot", "shot", failure, "shot", "shot", "shot", failure));
    }

    static void aBrokenSourceEnds() throws IOException {
        List<String> outline = outline(recording(7, START, SHOT, 0, START, SHOT, 0));
        expect(outline.size(), 1);
        expect(outline.get(0).endsWith(" : 593 : Start escape missing!"), true);
        expect(outline(recording()), Collections.emptyList());
    }

    static void handlesThatAreNotOpenAreHarmless() {
        long failed = open(room, ALL);
        kzp.getNextShot(failed);
        expect(kzp.openConnection(failed, room + ".missing", null), -1);
        expect(kzp.openConnection(failed, null, null), -1);
        expect(kzp.openConnection(0, room, null), -1);
        for (long handle : new long[] {0, kzp.createConnection(), failed}) {
            expect(new Object[] {kzp.hasShot(handle), kzp.getNextShot(handle), kzp.tellg(handle)},
                   new Object[] {false, null, 0L});
            finish(handle);
        }
    }

    static void aServerDeliversTheRoomAndThenItsOwnWords() throws Exception {
        try (ServerSocket server = new ServerSocket(0, 1, loopback)) {
            Future<?> served = threads.submit(() -> {
                try (Socket client = server.accept()) {
                    for (int c = 0; c != '\n' && c != -1;) c = client.getInputStream().read();
                    OutputStream out = client.getOutputStream();
                    out.write(latin1("FILE encoding=chunked\n" + (roomBytes.length - 1) + "\n"));
                    out.write(roomBytes, 0, roomBytes.length - 1);
                    out.write(latin1("ERROR error-text=Disk \u00FF\u00C3 full\n"));
                }
                return null;
            });
            long handle = open("qstr://127.0.0.1:" + server.getLocalPort() + "/current", null);
            List<Object> results = drain(handle);
            expect(results.remove(results.size() - 1), "Disk \\xFF\\xC3 full");
            expectRoom(results, ROOM_SHOTS);
            finish(handle);
            served.get();
        }
    }

    static void datagramsDeliverTheStartOfTheRoom() throws IOException {
        int port;
        try (DatagramSocket probe = new DatagramSocket(0, loopback)) {
            port = probe.getLocalPort();
        }
        long handle = open("qdgm://127.0.0.1:" + port, null);
        // The header section, one line of 90 shots of 8 words, and the line's stop.
        int end = 16 + 4 * (16 + 6 + 32 + 2) + 4 * (90 * 8 + 2);
        try (DatagramSocket sender = new DatagramSocket(0, loopback)) {
            for (int start = 16; start < end; start += 999) {
                sender.send(new DatagramPacket(roomBytes, start, Math.min(999, end - start), loopback, port));
            }
            sender.send(new DatagramPacket(roomBytes, 0, loopback, port));
        }
        expectRoom(drain(handle), 90);
        finish(handle);
    }

    static void handlesAreIndependentAndMoveBetweenThreads() throws Exception {
        List<Callable<Long>> readers = new ArrayList<>();
        for (int i = 0; i < 4; i++) {
            long handle = open(room, ALL);
            readers.add(() -> {
                expectRoom(drain(handle), ROOM_SHOTS);
                return handle;
            });
        }
        for (Future<Long> reader : threads.invokeAll(readers)) finish(reader.get());
    }

    /** The shots sweep the sphere in steps of two degrees, ten thousand a second, and each ends on a wall. */
    private static void expectRoom(List<Object> shots, int count) {
        expect(shots.size(), count);
        for (int i = 0; i < count; i++) {
            KzpShot shot = (KzpShot) shots.get(i);
            double range = shot.getRanges()[0];
            double x = shot.getOriginX() + range * shot.getDirectionX();
            double y = shot.getOriginY() + range * shot.getDirectionY();
            double z = shot.getOriginZ() + range * shot.getDirectionZ();
            double toNearestWall = Collections.min(Arrays.asList(x + 3, 5 - x, y + 2, 4 - y, z + 1.5, 1.25 - z));
            double polarError = shot.getDirectionZ() - Math.cos(Math.toRadians(i % 90 * 2));
            double timeError = shot.getTime() - i * 1e-4;
            if (!(Math.abs(toNearestWall) < 0.0002 && Math.abs(polarError) < 1e-12 && Math.abs(timeError) < 1e-7)) {
                throw new AssertionError("shot " + i + ": " + Arrays.asList(shot.getTime(), x, y, z));
            }
        }
    }

    /** The usual loop. Returns the shots, and for each failure its message. */
    private static List<Object> drain(long handle) {
        List<Object> results = new ArrayList<>();
        while (kzp.hasShot(handle)) {
            try {
                KzpShot shot = kzp.getNextShot(handle);
                if (shot != null) results.add(shot);
            } catch (RuntimeException failure) {
                results.add(failure.getMessage());
            }
        }
        expect(kzp.getNextShot(handle), null);
        return results;
    }

    private static List<String> outline(String uri) {
        long handle = open(uri, null);
        List<String> outline = new ArrayList<>();
        for (Object result : drain(handle)) outline.add(result instanceof KzpShot ? "shot" : (String) result);
        finish(handle);
        return outline;
    }

    private static long open(String uri, int[] options) {
        long handle = kzp.createConnection();
        expect(kzp.openConnection(handle, uri, options), 0);
        return handle;
    }

    private static void finish(long handle) {
        kzp.closeConnection(handle);
        kzp.deleteConnection(handle);
    }

    /** Writes the words behind the preamble and returns the file's path. */
    private static String recording(int... words) throws IOException {
        ByteBuffer bytes = ByteBuffer.allocate(16 + 4 * words.length).order(ByteOrder.LITTLE_ENDIAN);
        bytes.put(roomBytes, 0, 16).asIntBuffer().put(words);
        Path file = Files.write(Files.createTempFile("beamio", ".kzp"), bytes.array());
        file.toFile().deleteOnExit();
        return file.toString();
    }

    private static byte[] latin1(String text) {
        return text.getBytes(StandardCharsets.ISO_8859_1);
    }

    private static void expect(Object actual, Object expected) {
        if (!Objects.deepEquals(actual, expected)) {
            throw new AssertionError("actual and expected: " + Arrays.deepToString(new Object[] {actual, expected}));
        }
    }
}
