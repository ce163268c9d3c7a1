package trel.bridge;

import dravento.jni.trel.evaluation.DoEvalResult;
import dravento.jni.trel.evaluation.DoSmoothResult;
import dravento.jni.trel.evaluation.ManualBase;
import dravento.jni.trel.evaluation.MessageText;
import dravento.jni.trel.evaluation.Output;
import dravento.jni.trel.evaluation.Point;
import dravento.jni.trel.evaluation.Result;
import dravento.jni.trel.evaluation.Substance;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Every evaluation case through doEval / doSmooth and through the C++ dump
 * program on the same inputs: multi-peak curves, fused ions, manual base
 * lines, falling axes, resampled and traced evaluations, null substances,
 * null texts and elements, techniques outside 1..7. The Java objects must
 * hold the native values with the positions zero-based and the base line of
 * a peak result one-based; "setAborted" is called once, last.
 *
 * Arguments: the case file, the dump program, a working directory.
 */
public final class EvaluationCompareTest {
    static Substance substance(Cases.Param p) {
        if (p.isNull()) return null;
        String[] w = p.words;
        Substance s = new Substance();
        s.setName(Cases.text(w[0]));
        s.setExpectedPeakVoltage(Cases.number(w[1]));
        s.setPeakVoltageTolerance(Cases.number(w[2]));
        s.setMinPeakWidth(Cases.number(w[3]));
        s.setMaxPeakWidth(Cases.number(w[4]));
        s.setMinPeakHeight(Cases.number(w[5]));
        s.setBaseLineType(Integer.parseInt(w[6]));
        s.setForceSingleBaseLine(w[7].equals("1"));
        if (w[8].equals("-")) {
            s.setFusedIons(null);
        } else if (w[8].equals("=")) {
            s.setFusedIons(new String[0]);
        } else {
            String[] ions = w[8].split(",");
            for (int i = 0; i < ions.length; i++) ions[i] = Cases.text(ions[i]);
            s.setFusedIons(ions);
        }
        if (!w[9].equals("-")) {
            String[] v = w[9].split(",");
            ManualBase b = new ManualBase();
            if (!v[0].equals("_")) b.setStart(Cases.number(v[0]));
            if (!v[1].equals("_")) b.setEnd(Cases.number(v[1]));
            if (!v[2].equals("_")) b.setSlope1(Cases.number(v[2]));
            if (!v[3].equals("_")) b.setSlope2(Cases.number(v[3]));
            s.setManualBase(b);
        } else {
            s.setManualBase(null);
        }
        return s;
    }

    static String h(double v) { return Dump.hex(v); }

    static void points(Dump d, String what, List<Point> points) {
        for (Point p : points) d.line(what + " " + h(p.getX()) + " " + h(p.getY()));
    }

    static void tail(Dump d, List<Integer> spikes, List<MessageText> messages, List<String> debug, boolean aborted) {
        StringBuilder b = new StringBuilder("spikes");
        for (int s : spikes) b.append(' ').append(s);
        d.line(b.toString());
        for (MessageText m : messages) d.line("message " + m.getType() + " " + Dump.escape(m.getMessage()));
        for (String line : debug) d.line("debug " + Dump.escape(line));
        d.line("aborted " + (aborted ? 1 : 0));
    }

    static String dump(DoEvalResult r) {
        Dump d = new Dump();
        for (Result t : r.getResults()) {
            d.line("result " + Dump.escape(t.getSubstanceName()));
            d.line("coarse " + t.getInflexionXFrontCoarse() + " " + t.getInflexionXRearCoarse() + " "
                    + t.getPeakXCoarse() + " " + h(t.getPeakYCoarse()));
            d.line("fine " + h(t.getInflexionXFrontFine()) + " " + h(t.getInflexionXRearFine()) + " "
                    + h(t.getInflexionYFrontFine()) + " " + h(t.getInflexionYRearFine()));
            d.line("limits " + t.getLimitModeFront() + " " + t.getLimitModeRear() + " " + h(t.getLimitXFrontCoarse())
                    + " " + h(t.getLimitXRearCoarse()) + " " + h(t.getLimitYFrontCoarse()) + " "
                    + h(t.getLimitYRearCoarse()));
            d.line("baseline " + h(t.getBaseLine().getStartX()) + " " + h(t.getBaseLine().getEndX()));
            points(d, "point", t.getBaseLine().getFunctionPoints());
            d.line("peak " + t.getBaseLineType() + " " + h(t.getMaxPeakX()) + " " + h(t.getMaxPeakY()) + " "
                    + h(t.getPeakHeight()) + " " + h(t.getPeakArea()) + " " + h(t.getDiffFirstDeriv()));
        }
        for (Output o : r.getOutputs()) {
            d.line("output " + Dump.escape(o.getSubstanceName()));
            d.line("values " + h(o.getBaseStartVoltage()) + " " + h(o.getPeakVoltage()) + " "
                    + h(o.getBaseEndVoltage()) + " " + h(o.getPeakY()) + " " + h(o.getPeakHeight()) + " "
                    + h(o.getPeakArea()) + " " + h(o.getDiffFirstDeriv()));
            points(d, "opoint", o.getBaseLineFunctionPoints());
        }
        d.values("smoothed", r.getSmoothedData());
        tail(d, r.getSpikes(), r.getMessages(), r.getDebugMessages(), r.isAborted());
        return d.text();
    }

    static String dump(DoSmoothResult r) {
        Dump d = new Dump();
        d.values("smoothed", r.getDespikedSmoothedData());
        tail(d, r.getSpikes(), r.getMessages(), r.getDebugMessages(), r.isAborted());
        return d.text();
    }

    /** Calls the case's native: a DoSmoothResult or a DoEvalResult (or null). */
    static Object call(TrelEvaluationJNI jni, Cases.Case c) {
        List<Cases.Param> p = c.params;
        if (c.method.equals("doSmooth")) {
            return jni.doSmooth(Short.parseShort(p.get(0).words[0]), Cases.array(p.get(1)),
                    Cases.number(p.get(2).words[0]), Cases.array(p.get(3)), Integer.parseInt(p.get(4).words[0]),
                    Integer.parseInt(p.get(5).words[0]));
        }
        int k = 0;
        short technique = Short.parseShort(p.get(k++).words[0]);
        double[] y = Cases.array(p.get(k++));
        double ustart = Cases.number(p.get(k++).words[0]);
        double uend = Cases.number(p.get(k++).words[0]);
        Cases.Param head = p.get(k++);
        Substance[] substances = null;
        if (!head.isNull()) {
            List<Substance> list = new ArrayList<>();
            int count = Integer.parseInt(head.words[0]);
            for (int i = 0; i < count; i++) list.add(substance(p.get(k++)));
            substances = list.toArray(new Substance[0]);
        }
        double[] second = Cases.array(p.get(k++));
        int pre = Integer.parseInt(p.get(k++).words[0]);
        int options = Integer.parseInt(p.get(k++).words[0]);
        int trace = Integer.parseInt(p.get(k++).words[0]);
        return jni.doEval(technique, y, ustart, uend, substances, second, pre, options, trace);
    }

    /** Calls the case's native; returns its dump and checks the setAborted discipline. */
    static String run(TrelEvaluationJNI jni, Cases.Case c) {
        Object result = call(jni, c);
        Check.isTrue("a result object", result != null);
        if (result instanceof DoSmoothResult) {
            DoSmoothResult r = (DoSmoothResult) result;
            Check.equal("setAborted calls", 1, r.getAbortedCalls());
            Check.isTrue("nothing added after setAborted", !r.isAddedAfterAborted());
            return dump(r);
        }
        if (result == null) return "";
        DoEvalResult r = (DoEvalResult) result;
        Check.equal("setAborted calls", 1, r.getAbortedCalls());
        Check.isTrue("nothing added after setAborted", !r.isAddedAfterAborted());
        return dump(r);
    }

    public static void main(String[] args) throws Exception {
        List<Cases.Case> cases = Cases.read(args[0]);
        Path work = Path.of(args[2]);
        Files.createDirectories(work);
        Path catalogue = work.resolve("Katalog \u00df \u6e2c\u5b9a.txt");
        Catalogue.standard(catalogue);
        Map<String, String> nativeDumps = new HashMap<>();
        String name = null;
        StringBuilder current = new StringBuilder();
        for (String line : NativeDump.run(List.of(args[1], args[0], catalogue.toString())).split("\n")) {
            if (line.startsWith("case ")) {
                if (name != null) nativeDumps.put(name, current.toString());
                name = line.substring(5);
                current = new StringBuilder();
            } else {
                current.append(line).append('\n');
            }
        }
        if (name != null) nativeDumps.put(name, current.toString());

        TrelEvaluationJNI jni = new TrelEvaluationJNI();
        Check.isTrue("catalogue loads", jni.initMessages(catalogue.toString()));
        for (Cases.Case c : cases) {
            Check.context(c.name + " (" + c.method + ")");
            String expected = nativeDumps.get(c.name);
            if (expected == null) {
                Check.fail("no native dump");
                continue;
            }
            NativeDump.compare("dump", expected, run(jni, c));
        }
        Check.finish("EvaluationCompareTest");
    }
}
