package trel.bridge;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The case files shared with the C++ dump programs: blocks of
 * "case <name> <method>", one typed parameter per line in Java order, "end".
 * Both sides parse the same text, so both call with the same inputs.
 */
final class Cases {
    /** One parameter: its type word and its words after the type. */
    static final class Param {
        final String type;
        final String[] words;

        Param(String type, String[] words) {
            this.type = type;
            this.words = words;
        }

        boolean isNull() { return words.length == 1 && words[0].equals("null"); }
    }

    static final class Case {
        final String name;
        final String method;
        final List<Param> params = new ArrayList<>();

        Case(String name, String method) {
            this.name = name;
            this.method = method;
        }
    }

    private Cases() {}

    static List<Case> read(String file) throws IOException {
        List<Case> cases = new ArrayList<>();
        Case current = null;
        for (String raw : Files.readAllLines(Path.of(file), StandardCharsets.UTF_8)) {
            String line = raw.strip();
            if (line.isEmpty() || line.startsWith("#")) continue;
            String[] words = line.split("\\s+");
            if (words[0].equals("case")) {
                current = new Case(words[1], words[2]);
            } else if (words[0].equals("end")) {
                cases.add(current);
                current = null;
            } else {
                String[] rest = new String[words.length - 1];
                System.arraycopy(words, 1, rest, 0, rest.length);
                current.params.add(new Param(words[0], rest));
            }
        }
        return cases;
    }

    static double number(String word) { return Double.parseDouble(word); }

    static double[] array(Param p) {
        if (p.isNull()) return null;
        double[] values = new double[p.words.length];
        for (int i = 0; i < values.length; i++) values[i] = number(p.words[i]);
        return values;
    }

    /** Rows separated by spaces, values by commas; "-" a null row, "_" an empty one. */
    static double[][] matrix(Param p) {
        if (p.isNull()) return null;
        double[][] rows = new double[p.words.length][];
        for (int i = 0; i < rows.length; i++) {
            String w = p.words[i];
            if (w.equals("-")) {
                rows[i] = null;
            } else if (w.equals("_")) {
                rows[i] = new double[0];
            } else {
                String[] v = w.split(",");
                rows[i] = new double[v.length];
                for (int j = 0; j < v.length; j++) rows[i][j] = number(v[j]);
            }
        }
        return rows;
    }

    /** "~" is a null text. */
    static String text(String word) { return word.equals("~") ? null : word; }
}
