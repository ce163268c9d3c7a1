package trel.bridge;

import dravento.jni.trel.calibration.TrelCalibrationJNI;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Pattern;

/**
 * Every calibration case through the Java native and through the C++ dump
 * program on the same inputs: the Java result equals the native result field
 * by field, setters come in their order (only the aborted flag, messages and
 * debug lines for an aborted result), and the test-output files written
 * through Java and through C++ are byte-identical.
 *
 * Arguments: the case file, the dump program, a working directory.
 */
public final class CalibrationCompareTest {
    private static final Map<String, String> ORDER = new HashMap<>();

    static {
        String tail = "( addMessage)*( addDebugMessage)*";
        ORDER.put("CalibrationResult", "setAborted setRes setStd setR2( addFungValue)*" + tail);
        String cal = "setAborted( addFitValue)* setVarc initCov( setCovValue)* setR2";
        ORDER.put("CalibrationCurveCalResult", cal + "( addFungValue)*" + tail);
        ORDER.put("InternalStandardCalResult", cal + "( addFungValue)*" + tail);
        ORDER.put("ResponseCurveCalResult", cal + " setNormcal setLencal( addFungValue)*" + tail);
        for (String s : List.of("CalibrationCurveSmplResult", "InternalStandardSmplResult", "ResponseCurveSmplResult")) {
            ORDER.put(s, "setAborted setRes setStd" + tail);
        }
        ORDER.put("DilutionTitrationResult",
                "setAborted setRes setStd setR2 setR2Sample( addFungValue)*( addFungSampleValue)*" + tail);
        ORDER.put("DilutionTitrationCalResult", "setAborted setVstd setVstdvar setLencal setR2( addFungValue)*" + tail);
        ORDER.put("LatResult", "setAborted setRes setStd setR2( addFungValue)*( addConcValue)*" + tail);
    }

    @SuppressWarnings("unchecked")
    static List<String> calls(Object result) throws Exception {
        Method m = result.getClass().getMethod("getCalls");
        return (List<String>) m.invoke(result);
    }

    static boolean aborted(Object result) throws Exception {
        return (Boolean) result.getClass().getMethod("isAborted").invoke(result);
    }

    public static void main(String[] args) throws Throwable {
        List<Cases.Case> cases = Cases.read(args[0]);
        Path work = Path.of(args[2], "Pr\u00fcfung \u00df \u6e2c\u5b9a");
        Files.createDirectories(work);
        Path catalogue = work.resolve("Katalog \u00df.txt");
        Catalogue.standard(catalogue);

        String nativeText = NativeDump.run(List.of(args[1], args[0], work.toString(), catalogue.toString()));
        Map<String, String> nativeDumps = new HashMap<>();
        String name = null;
        StringBuilder current = new StringBuilder();
        for (String line : nativeText.split("\n")) {
            if (line.startsWith("case ")) {
                if (name != null) nativeDumps.put(name, current.toString());
                name = line.substring(5);
                current = new StringBuilder();
            } else {
                current.append(line).append('\n');
            }
        }
        if (name != null) nativeDumps.put(name, current.toString());

        TrelCalibrationJNI jni = new TrelCalibrationJNI();
        Check.isTrue("catalogue loads", jni.initMessages(catalogue.toString()));
        int compared = 0;
        for (Cases.Case c : cases) {
            Check.context(c.name + " (" + c.method + ")");
            String expected = nativeDumps.get(c.name);
            if (expected == null) {
                Check.fail("no native dump");
                continue;
            }
            Path javaOut = work.resolve("java-" + c.name + ".txt");
            Path nativeOut = work.resolve("cpp-" + c.name + ".txt");
            Files.deleteIfExists(javaOut);
            jni.setTestOutputPath(javaOut.toString());
            Object result = CalibrationDump.call(jni, c);
            jni.setTestOutputPath(null);
            Check.isTrue("a result object", result != null);
            if (result == null) continue;
            compared++;
            NativeDump.compare("dump", expected, CalibrationDump.dump(result));

            String order = String.join(" ", calls(result));
            String pattern = aborted(result) ? "setAborted( addMessage)*( addDebugMessage)*"
                                             : ORDER.get(result.getClass().getSimpleName());
            Check.isTrue("setter order " + order, Pattern.matches(pattern, order));

            boolean written = Files.exists(nativeOut);
            Cases.Param flags = c.params.get(c.params.size() - 1);
            if ((Integer.parseInt(flags.words[0]) & 1) != 0) Check.isTrue("test output written", written);
            Check.equal("test output written through Java as through C++", written, Files.exists(javaOut));
            if (written && Files.exists(javaOut)) {
                Check.isTrue("test-output files are byte-identical",
                        Arrays.equals(Files.readAllBytes(nativeOut), Files.readAllBytes(javaOut)));
            }
        }
        Check.context("");
        Check.isTrue("some cases compared", compared > 0);
        Check.finish("CalibrationCompareTest");
    }
}
