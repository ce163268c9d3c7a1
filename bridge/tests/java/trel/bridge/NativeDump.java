package trel.bridge;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** Runs a C++ dump program (the independent reading of the exports' results). */
final class NativeDump {
    private NativeDump() {}

    static String run(List<String> command) throws IOException, InterruptedException {
        ProcessBuilder builder = new ProcessBuilder(new ArrayList<>(command));
        Map<String, String> env = builder.environment();
        // The JVM's preloaded sanitizer runtime is not wanted by a program
        // that links it itself; with it gone, the program checks for leaks.
        env.remove("LD_PRELOAD");
        if (env.containsKey("ASAN_OPTIONS")) env.put("ASAN_OPTIONS", "detect_leaks=1");
        builder.redirectError(ProcessBuilder.Redirect.INHERIT);
        Process p = builder.start();
        byte[] bytes = p.getInputStream().readAllBytes();
        int status = p.waitFor();
        if (status != 0) throw new IOException(command + " ended with status " + status);
        return new String(bytes, StandardCharsets.UTF_8);
    }

    /** Compares two dumps line by line; reports the first difference of each case. */
    static void compare(String what, String expected, String actual) {
        String[] e = expected.split("\n", -1);
        String[] a = actual.split("\n", -1);
        for (int i = 0; i < Math.max(e.length, a.length); i++) {
            String el = i < e.length ? e[i] : "<missing>";
            String al = i < a.length ? a[i] : "<missing>";
            if (!el.equals(al)) {
                Check.fail(what + ": line " + (i + 1) + ": native <" + el + "> but Java <" + al + ">");
                return;
            }
        }
    }
}
