package trel.bridge;

import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.DoEvalResult;
import dravento.jni.trel.evaluation.DoSmoothResult;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;

/**
 * Every case of the case files, and the path natives, as numbered calls that
 * return the dump of their result: what the allocation-failure test
 * (jni_allocation_test.cpp) calls from C++ around each failing allocation.
 * Whatever a native throws comes through.
 */
final class CaseCalls {
    private static final List<String> names = new ArrayList<>();
    private static final List<Callable<String>> calls = new ArrayList<>();
    private static final List<Boolean> evaluation = new ArrayList<>();

    private CaseCalls() {}

    /** The text form of a calibration or evaluation result; "null result" for none. */
    static String dump(Object result) {
        if (result instanceof DoEvalResult) return EvaluationCompareTest.dump((DoEvalResult) result);
        if (result instanceof DoSmoothResult) return EvaluationCompareTest.dump((DoSmoothResult) result);
        return CalibrationDump.dump(result);
    }

    static String text(dravento.jni.trel.calibration.VersionInfo v) {
        return v == null ? "null result" : v.getMajor() + "." + v.getMinor() + "." + v.getBuild() + "." + v.getBug();
    }

    static String text(dravento.jni.trel.evaluation.VersionInfo v) {
        return v == null ? "null result" : v.getMajor() + "." + v.getMinor() + "." + v.getBuild() + "." + v.getBug();
    }

    static void add(String name, boolean evaluates, Callable<String> call) {
        names.add(name);
        evaluation.add(evaluates);
        calls.add(call);
    }

    /** Reads the case files; the catalogue and test-output files go into work. Returns the number of calls. */
    static int load(String calibrationCases, String evaluationCases, String work) throws Exception {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        Path folder = Files.createDirectories(Path.of(work, "Pfad \u00df"));
        Path catalogue = folder.resolve("Katalog \u6e2c\u5b9a.txt");
        Catalogue.standard(catalogue);
        Path output = folder.resolve("Ausgabe.txt");
        // First: the calibration cases that write test output then do.
        add("setTestOutputPath", false, () -> {
            cal.setTestOutputPath(output.toString());
            return "set";
        });
        for (Cases.Case c : Cases.read(calibrationCases)) {
            add(c.name, false, () -> {
                try {
                    return dump(CalibrationDump.call(cal, c));
                } catch (Exception | Error e) {
                    throw e;
                } catch (Throwable t) {
                    throw new IllegalStateException(t);
                }
            });
        }
        for (Cases.Case c : Cases.read(evaluationCases)) {
            add(c.name, true, () -> dump(EvaluationCompareTest.call(eval, c)));
        }
        add("getTrelCalibrationAdapterDllVersion", false, () -> text(cal.getTrelCalibrationAdapterDllVersion()));
        add("getTrelCalibrationDllVersion", false, () -> text(cal.getTrelCalibrationDllVersion()));
        add("getTrelEvaluationAdapterDllVersion", false, () -> text(eval.getTrelEvaluationAdapterDllVersion()));
        add("getTrelEvaluationDllVersion", false, () -> text(eval.getTrelEvaluationDllVersion()));
        // Last: from here on the messages have catalogue texts.
        add("initMessages (calibration)", false, () -> Boolean.toString(cal.initMessages(catalogue.toString())));
        add("initMessages (evaluation)", false, () -> Boolean.toString(eval.initMessages(catalogue.toString())));
        return calls.size();
    }

    static String name(int i) { return names.get(i); }

    /** Whether call i is an evaluation case. */
    static boolean evaluates(int i) { return evaluation.get(i); }

    static String call(int i) throws Exception { return calls.get(i).call(); }
}
