package trel.bridge;

import dravento.jni.trel.calibration.CalibrationResult;
import dravento.jni.trel.calibration.TrelCalibrationJNI;
import dravento.jni.trel.evaluation.DoEvalResult;
import dravento.jni.trel.evaluation.TrelEvaluationJNI;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * One message catalogue serves both engines, whichever bridge loaded it;
 * paths and texts outside ASCII arrive unchanged; paths that are not a
 * catalogue, and paths holding a NUL, are refused and leave the catalogue
 * empty.
 *
 * Argument: a working directory.
 */
public final class CatalogueTest {
    static String evaluationMessage(TrelEvaluationJNI eval) {
        DoEvalResult r = eval.doEval((short) 8, new double[] {1, 2, 3, 4, 5, 6}, 0, 1, null, new double[0], 0, 0, 0);
        Check.isTrue("technique 8 aborts", r.isAborted());
        Check.equal("one message", 1, r.getMessages().size());
        return r.getMessages().isEmpty() ? "" : r.getMessages().get(0).getMessage();
    }

    static String calibrationMessage(TrelCalibrationJNI cal) {
        CalibrationResult r = cal.calibrationCurve(new double[] {0.5}, new double[] {1, 2, 3},
                new double[] {0.2, 0.4, 0.6}, (short) 9, false, 0);
        Check.isTrue("model 9 aborts", r.isAborted());
        Check.isTrue("messages", !r.getMessages().isEmpty());
        return r.getMessages().isEmpty() ? "" : r.getMessages().get(0).getMessage();
    }

    public static void main(String[] args) throws Exception {
        TrelCalibrationJNI cal = new TrelCalibrationJNI();
        TrelEvaluationJNI eval = new TrelEvaluationJNI();
        Path dir = Path.of(args[0], "Kataloge \u00df \u6e2c\u5b9a \ud83d\ude00");
        Files.createDirectories(dir);

        Path first = dir.resolve("erste \u00e4.txt");
        Catalogue.write(first, "20015;Technik " + Catalogue.NON_ASCII + " $PARAM1 unbekannt\r\n"
                + "20001;Modell " + Catalogue.NON_ASCII + "\n");
        Path second = dir.resolve("zweite \u00f6.txt");
        Catalogue.write(second, "20015;Zweite Technik $PARAM1\r\n20001;Zweites Modell \u6e2c\n");

        Check.context("loaded through the calibration bridge");
        Check.isTrue("loads", cal.initMessages(first.toString()));
        Check.equal("evaluation text", "Technik " + Catalogue.NON_ASCII + " 8 unbekannt", evaluationMessage(eval));
        Check.equal("calibration text", "Modell " + Catalogue.NON_ASCII, calibrationMessage(cal));

        Check.context("loaded through the evaluation bridge");
        Check.isTrue("loads", eval.initMessages(second.toString()));
        Check.equal("calibration text", "Zweites Modell \u6e2c", calibrationMessage(cal));
        Check.equal("evaluation text", "Zweite Technik 8", evaluationMessage(eval));

        String[][] refused = {
            {"missing file", dir.resolve("fehlt \u00df.txt").toString()},
            {"a directory", dir.toString()},
            {"the empty path", ""},
            {"a null path", null},
            {"the path with its last letter changed", first.toString().replace("\u00e4.txt", "a.txt")},
            // The part before the NUL names a catalogue; the path as a whole
            // names no file (Java's file APIs refuse it).
            {"a NUL inside the path", first + "\u0000.nonexistent"},
            {"a NUL at the end of the path", first + "\u0000"},
        };
        for (String[] r : refused) {
            Check.context(r[0]);
            Check.isTrue("calibration bridge refuses", !cal.initMessages(r[1]));
            Check.equal("no catalogue: the number", "20015", evaluationMessage(eval));
            Check.isTrue("loads again", eval.initMessages(second.toString()));
            Check.isTrue("evaluation bridge refuses", !eval.initMessages(r[1]));
            Check.equal("no catalogue: the number", "20015", evaluationMessage(eval));
            Check.isTrue("loads again", cal.initMessages(first.toString()));
        }
        Check.finish("CatalogueTest");
    }
}
