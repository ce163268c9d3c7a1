package trel.bridge;

import java.util.List;

/**
 * The text form of a Java result in which the C++ dump programs print the
 * native result: doubles as the hexadecimal bits of their value, texts
 * escaped, one field per line in the order the bridge sets them.
 */
final class Dump {
    private final StringBuilder out = new StringBuilder();

    static String hex(double v) { return Long.toHexString(Double.doubleToRawLongBits(v)); }

    static String escape(String s) {
        if (s == null) return "<null>";
        return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    }

    Dump line(String text) {
        out.append(text).append('\n');
        return this;
    }

    Dump value(String name, double v) { return line(name + " " + hex(v)); }

    Dump values(String name, List<Double> v) {
        StringBuilder b = new StringBuilder(name);
        for (double d : v) b.append(' ').append(hex(d));
        return line(b.toString());
    }

    Dump defined(String name, dravento.jni.trel.calibration.DefinedDouble d) {
        if (d == null) return line(name + " <none>");
        return line(name + " " + (d.isDefined() ? 1 : 0) + " " + hex(d.getValue()));
    }

    String text() { return out.toString(); }
}
