package trel.bridge;

import dravento.jni.trel.calibration.CalibrationResult;
import dravento.jni.trel.calibration.MessageText;
import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.Substance;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.function.Function;

/**
 * A C++ allocation failure inside a native reaches the Java caller as
 * OutOfMemoryError, never as a silent null; the JVM and both bridges go on
 * working afterwards.
 *
 * The process limits its own address space (RLIMIT_AS, set through prlimit)
 * to what it maps once everything is loaded plus a margin. A Java array
 * larger than the margin lives in the Java heap, which the JVM reserved when
 * it started, but the native copy of it can never fit, whatever the JVM maps
 * meanwhile; the margin is many times what the JVM needs to go on. Every
 * array parameter of every calculation native is given that array in turn.
 *
 * Argument: the calibration case file (one valid call per native).
 */
public final class OutOfMemoryTest {
    /** Address space left to the process once the limit is set. */
    static final long MARGIN = 192L << 20;
    /** Elements of the array that does not fit: 256 MiB of doubles. */
    static final int BIG = 32 << 20;

    static long vmSize() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmSize:")) return Long.parseLong(line.replaceAll("[^0-9]", "")) << 10;
        }
        throw new IllegalStateException("no VmSize");
    }

    static String softAddressLimit() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/limits"))) {
            if (line.startsWith("Max address space")) return line.substring(26).trim().split("\\s+")[0];
        }
        return "";
    }

    static void limitAddressSpace(long bytes) throws Exception {
        Process p = new ProcessBuilder("prlimit", "--pid", Long.toString(ProcessHandle.current().pid()),
                "--as=" + bytes + ":").inheritIO().start();
        if (p.waitFor() != 0) throw new IllegalStateException("prlimit failed");
        if (!softAddressLimit().equals(Long.toString(bytes))) throw new IllegalStateException("limit not set");
    }

    /** One call of a native: its name, and the call with a given array in one parameter. */
    static final class Call {
        final String name;
        final Function<Object, Object> call;
        final Object small;

        Call(String name, Object small, Function<Object, Object> call) {
            this.name = name;
            this.small = small;
            this.call = call;
        }
    }

    static Object invoke(TrelCalibrationJNI jni, Method m, Object[] args) {
        try {
            return m.invoke(jni, args);
        } catch (InvocationTargetException e) {
            if (e.getCause() instanceof RuntimeException) throw (RuntimeException) e.getCause();
            if (e.getCause() instanceof Error) throw (Error) e.getCause();
            throw new IllegalStateException(e.getCause());
        } catch (IllegalAccessException e) {
            throw new IllegalStateException(e);
        }
    }

    /**
     * For the first case of each calibration native in the file: one call per
     * array parameter (a matrix parameter gets the array as its first row).
     */
    static List<Call> calibrationCalls(TrelCalibrationJNI jni, String caseFile) throws Exception {
        List<Call> calls = new ArrayList<>();
        Set<String> seen = new HashSet<>();
        for (Cases.Case c : Cases.read(caseFile)) {
            if (!seen.add(c.method)) continue;
            Method m = CalibrationDump.method(c.method);
            Class<?>[] types = m.getParameterTypes();
            Object[] args = new Object[types.length];
            for (int i = 0; i < types.length; i++) args[i] = CalibrationDump.argument(types[i], c.params.get(i));
            for (int i = 0; i < types.length; i++) {
                final int at = i;
                if (types[i] == double[].class) {
                    calls.add(new Call(c.method + " parameter " + i, args[i], a -> {
                        Object[] with = args.clone();
                        with[at] = a;
                        return invoke(jni, m, with);
                    }));
                } else if (types[i] == double[][].class) {
                    double[][] rows = (double[][]) args[i];
                    double[] first = rows != null && rows.length > 0 && rows[0] != null ? rows[0] : new double[0];
                    calls.add(new Call(c.method + " parameter " + i + " row 0", first, a -> {
                        Object[] with = args.clone();
                        double[][] changed = rows == null || rows.length == 0 ? new double[1][] : rows.clone();
                        changed[0] = (double[]) a;
                        with[at] = changed;
                        return invoke(jni, m, with);
                    }));
                }
            }
        }
        return calls;
    }

    static Substance substance(String name) {
        Substance s = new Substance();
        s.setName(name);
        s.setExpectedPeakVoltage(0.5);
        s.setPeakVoltageTolerance(0.1);
        s.setMinPeakWidth(0.02);
        s.setMaxPeakWidth(0.8);
        s.setMinPeakHeight(0.1);
        return s;
    }

    /** The call raises OutOfMemoryError and nothing else. */
    static void expectOutOfMemory(String what, java.util.function.Supplier<Object> call) {
        try {
            Object r = call.get();
            Check.fail(what + ": returned " + (r == null ? "null" : "a result") + " instead of OutOfMemoryError");
        } catch (OutOfMemoryError expected) {
            // The bridge's own, or the JVM's when it could not copy a string.
        } catch (Throwable other) {
            Check.fail(what + ": " + other);
        }
    }

    public static void main(String[] args) throws Exception {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        double[] curve = new double[101];
        for (int i = 0; i < curve.length; i++) {
            double z = (i - 50) / 8.0;
            curve[i] = 1 + 0.01 * i + 5 * Math.exp(-0.5 * z * z);
        }
        Substance[] cd = {substance("Cd")};
        List<Call> calls = calibrationCalls(cal, args[0]);
        final int doEvalCall = calls.size();
        calls.add(new Call("doEval y", curve, a -> eval.doEval((short) 1, (double[]) a, 0, 1, cd, null, 0, 0, 0)));
        calls.add(new Call("doEval second", new double[0],
                a -> eval.doEval((short) 1, curve, 0, 1, cd, (double[]) a, 0, 0, 0)));
        calls.add(new Call("doSmooth y", curve, a -> eval.doSmooth((short) 1, (double[]) a, 0.01, null, 0, 0)));
        calls.add(new Call("doSmooth second", new double[0],
                a -> eval.doSmooth((short) 1, curve, 0.01, (double[]) a, 0, 0)));

        // Every call once before the limit: what it loads is mapped then, and
        // its result is what the same call gives after the failures.
        List<String> before = new ArrayList<>();
        for (Call c : calls) before.add(CaseCalls.dump(c.call.apply(c.small)));

        double[] big = new double[BIG];
        Arrays.fill(big, 0.5);
        // A text whose copy outside the Java heap does not fit either.
        String bigText = "a".repeat(BIG * 8);
        final long limit = vmSize() + MARGIN;
        limitAddressSpace(limit);
        System.out.println("address space limited to " + (limit >> 20) + " MiB, " + (MARGIN >> 20)
                + " MiB above what is mapped; " + calls.size() + " calls of " + (BIG >> 17) + " MiB arrays");

        for (int i = 0; i < calls.size(); i++) {
            Call c = calls.get(i);
            Check.context(c.name);
            expectOutOfMemory("the array that does not fit", () -> c.call.apply(big));
            NativeDump.compare("the same call as before the limit", before.get(i),
                    CaseCalls.dump(c.call.apply(c.small)));
        }

        Check.context("texts");
        expectOutOfMemory("initMessages (calibration)", () -> cal.initMessages(bigText));
        expectOutOfMemory("initMessages (evaluation)", () -> eval.initMessages(bigText));
        expectOutOfMemory("setTestOutputPath", () -> {
            cal.setTestOutputPath(bigText);
            return null;
        });
        expectOutOfMemory("doEval substance name",
                () -> eval.doEval((short) 1, curve, 0, 1, new Substance[] {substance(bigText)}, null, 0, 0, 0));
        Substance fused = substance("Pb");
        fused.setFusedIons(new String[] {"Cd", bigText});
        expectOutOfMemory("doEval fused ion", () -> eval.doEval((short) 1, curve, 0, 1, new Substance[] {fused},
                null, 0, 0, 0));
        NativeDump.compare("doEval afterwards", before.get(doEvalCall),
                CaseCalls.dump(eval.doEval((short) 1, curve, 0, 1, cd, null, 0, 0, 0)));

        // Room for the bridge's copy but not for the engine's own (0.6 of the
        // room left each, and the engine copies first): the engine
        // reports its failure in an aborted result (30000, the standard
        // exception), and that reaches Java.
        Check.context("the engine's own allocation fails");
        long room = limit - vmSize();
        double[] half = new double[(int) Math.min(Integer.MAX_VALUE - 8, room * 6 / 10 / 8)];
        Arrays.fill(half, 0.5);
        CalibrationResult r = null;
        try {
            r = cal.calibrationCurve(half, new double[] {1, 2, 3, 4, 5}, new double[] {0.21, 0.39, 0.62, 0.79, 1.02},
                    (short) 2, false, 0);
        } catch (Throwable t) {
            Check.fail("the engine's failure reaches Java as a result, not as " + t);
        }
        if (r != null) {
            Check.isTrue("aborted", r.isAborted());
            boolean standardException = false;
            for (MessageText m : r.getMessages()) {
                if (m.getType() == 1 && m.getMessage().equals("30000")) standardException = true;
            }
            Check.isTrue("an error 30000 among " + r.getMessages().size() + " message(s)", standardException);
        }
        System.out.println("mapped at the end: " + ((vmSize() - limit + MARGIN) >> 20) + " MiB of the margin");
        Check.finish("OutOfMemoryTest");
    }
}
