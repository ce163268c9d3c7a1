package trel.bridge;

import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The confidence level through the calibration bridge, with the evaluation
 * bridge loaded in the same process: accepted and refused levels, and the
 * half-width of a calculation scaled by the Student-t quantile of the level
 * (the quantiles computed once in R, the committed table of the calibration
 * tests).
 *
 * The test-output path: a path holding a NUL keeps no path, instead of the
 * part before the NUL.
 *
 * Arguments: the quantile table (level,probability,nu,quantile), a working
 * directory.
 */
public final class SettingsTest {
    public static void main(String[] args) throws Exception {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        Check.equal("level after load", 68, cal.getConvidenceLevel());

        int[][] levels = {{90, 1}, {91, 0}, {95, 1}, {0, 0}, {-68, 0}, {100, 0}, {99, 1}, {68, 1}, {90, 1}};
        int current = 68;
        for (int[] l : levels) {
            Check.context("level " + l[0]);
            boolean accepted = cal.setConvidenceLevel(l[0]);
            Check.equal("accepted", l[1] == 1, accepted);
            if (accepted) current = l[0];
            Check.equal("level now", current, cal.getConvidenceLevel());
        }
        Check.context("");
        // The evaluation bridge shares the process and leaves the level alone.
        eval.doSmooth((short) 1, new double[] {1, 2, 3, 4, 5, 6, 7, 8}, 0.01, new double[0], 0, 0);
        Check.equal("level after an evaluation", 90, cal.getConvidenceLevel());

        List<double[]> table = new ArrayList<>();  // {level, nu, quantile}
        for (String line : Files.readAllLines(Path.of(args[0]))) {
            if (line.startsWith("level")) continue;
            String[] f = line.split(",");
            table.add(new double[] {Double.parseDouble(f[0]), Double.parseDouble(f[2]), Double.parseDouble(f[3])});
        }
        // A stored straight line without calibration variance and four
        // sample signals: Std = t(level, nu = 3) * sqrt(var(ym) / (n slope^2)).
        double[] ym = {0.50, 0.52, 0.55, 0.51};
        double[] fit = {0.01, 0.2};
        double mean = 0;
        for (double v : ym) mean += v / ym.length;
        double var = 0;
        for (double v : ym) var += (v - mean) * (v - mean) / (ym.length - 1);
        double scale = Math.sqrt(var / (ym.length * fit[1] * fit[1]));
        int[] at = {68, 90, 95, 99};
        double first = Double.NaN;
        for (int level : at) {
            Check.context("half-width at " + level);
            Check.isTrue("accepted", cal.setConvidenceLevel(level));
            dravento.jni.trel.calibration.CalibrationCurveSmplResult r =
                    cal.calibrationCurveSmpl(ym, fit, -1, new double[0][], 5, (short) 2, false, 0);
            Check.isTrue("not aborted", !r.isAborted());
            Check.isTrue("defined", r.getStd().isDefined());
            double quantile = Double.NaN;
            for (double[] row : table) {
                if (row[0] == level && row[1] == 3) quantile = row[2];
            }
            double expected = quantile * scale;
            // The library's quantiles are an approximation within 1e-5.
            Check.isTrue("Std " + r.getStd().getValue() + " is t * sqrt(var / (n b^2)) = " + expected,
                    Math.abs(r.getStd().getValue() - expected) <= 2e-5 * expected);
            if (level == 68) first = r.getStd().getValue();
        }
        Check.context("");
        cal.setConvidenceLevel(68);
        Check.same("the 68 % half-width again", first,
                cal.calibrationCurveSmpl(ym, fit, -1, new double[0][], 5, (short) 2, false, 0).getStd().getValue());

        Path folder = Path.of(args[1], "Ausgabe \u00df");
        Files.createDirectories(folder);
        Path out = folder.resolve("records.txt");
        Runnable writing = () -> cal.calibrationCurve(new double[] {0.52}, new double[] {1, 2, 3, 4, 5},
                new double[] {0.21, 0.39, 0.62, 0.79, 1.02}, (short) 2, false, 1);
        Check.context("test output at a plain path");
        cal.setTestOutputPath(out.toString());
        writing.run();
        Check.isTrue("written", Files.exists(out));
        String[][] refused = {
            {"a NUL inside the path", out + "\u0000.nonexistent"},
            {"a NUL at the end of the path", out + "\u0000"},
        };
        for (String[] r : refused) {
            Check.context("test output at " + r[0]);
            cal.setTestOutputPath(out.toString());
            cal.setTestOutputPath(r[1]);
            Files.delete(out);
            writing.run();
            try (java.util.stream.Stream<Path> left = Files.list(folder)) {
                Check.equal("no file written (the earlier path not kept either)", 0L, left.count());
            }
            cal.setTestOutputPath(out.toString());
            writing.run();
            Check.isTrue("a plain path writes again", Files.exists(out));
        }
        cal.setTestOutputPath(null);
        Check.finish("SettingsTest");
    }
}
