package trel.bridge;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/** Writes message catalogues as the library reads them: a byte-order mark, then UTF-16 little-endian. */
final class Catalogue {
    private Catalogue() {}

    /** Characters outside ASCII, from the Latin, CJK and supplementary planes. */
    static final String NON_ASCII = "\u00df\u00e4 \u6e2c\u5b9a \ud83d\ude00";

    static void write(Path file, String text) throws IOException {
        String all = "\ufeff" + text;
        byte[] bytes = new byte[all.length() * 2];
        for (int i = 0; i < all.length(); i++) {
            char c = all.charAt(i);
            bytes[2 * i] = (byte) (c & 0xff);
            bytes[2 * i + 1] = (byte) (c >> 8);
        }
        Files.write(file, bytes);
    }

    /** The expected text of a number in a catalogue written by standard(). */
    static String text(int number) { return "Meldung " + number + " " + NON_ASCII + " [$PARAM1]"; }

    /** Every message number of both engines, each with a text holding NON_ASCII. */
    static void standard(Path file) throws IOException {
        StringBuilder b = new StringBuilder();
        for (int n = 10000; n <= 10012; n++) b.append(n).append(';').append(text(n)).append("\r\n");
        for (int n = 20000; n <= 20017; n++) b.append(n).append(';').append(text(n)).append("\r\n");
        b.append("30000;").append(text(30000)).append("\r\n");
        b.append("30001;").append(text(30001)).append("\r\n");
        write(file, b.toString());
    }
}
