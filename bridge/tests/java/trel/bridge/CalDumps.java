package trel.bridge;

import dravento.jni.trel.calibration.CalibrationCurveCalResult;
import dravento.jni.trel.calibration.CalibrationCurveSmplResult;
import dravento.jni.trel.calibration.DefinedDouble;
import dravento.jni.trel.calibration.InternalStandardCalResult;
import dravento.jni.trel.calibration.InternalStandardSmplResult;
import dravento.jni.trel.calibration.MessageText;
import dravento.jni.trel.calibration.ResponseCurveCalResult;
import dravento.jni.trel.calibration.ResponseCurveSmplResult;
import java.util.List;

/** The dumps of the stored-calibration and sample-step results (three classes each). */
final class CalDumps {
    private CalDumps() {}

    private static void cal(Dump d, boolean aborted, List<Double> fit, double varc, double[][] cov,
            DefinedDouble r2, List<Double> fung, Runnable extra, List<MessageText> m, List<String> debug) {
        d.line("aborted " + (aborted ? 1 : 0));
        if (!aborted) {
            d.values("fit", fit).value("varc", varc);
            int columns = cov.length == 0 ? 0 : cov[0].length;
            d.line("cov " + cov.length + " " + columns);
            for (int i = 0; i < cov.length; i++) {
                StringBuilder b = new StringBuilder("cov" + i);
                for (double v : cov[i]) b.append(' ').append(Dump.hex(v));
                d.line(b.toString());
            }
            d.defined("r2", r2);
            extra.run();
            d.values("fung", fung);
        }
        CalibrationDump.messages(d, m, debug);
    }

    static void cal(Dump d, Object result) {
        if (result instanceof CalibrationCurveCalResult) {
            CalibrationCurveCalResult r = (CalibrationCurveCalResult) result;
            cal(d, r.isAborted(), r.getFit(), r.getVarc(), r.getCov(), r.getR2(), r.getFung(), () -> {},
                    r.getMessages(), r.getDebugMessages());
        } else if (result instanceof InternalStandardCalResult) {
            InternalStandardCalResult r = (InternalStandardCalResult) result;
            cal(d, r.isAborted(), r.getFit(), r.getVarc(), r.getCov(), r.getR2(), r.getFung(), () -> {},
                    r.getMessages(), r.getDebugMessages());
        } else {
            ResponseCurveCalResult r = (ResponseCurveCalResult) result;
            cal(d, r.isAborted(), r.getFit(), r.getVarc(), r.getCov(), r.getR2(), r.getFung(),
                    () -> d.value("normcal", r.getNormcal()).line("lencal " + r.getLencal()),
                    r.getMessages(), r.getDebugMessages());
        }
    }

    private static void smpl(Dump d, boolean aborted, double res, DefinedDouble std, List<MessageText> m,
            List<String> debug) {
        d.line("aborted " + (aborted ? 1 : 0));
        if (!aborted) d.value("res", res).defined("std", std);
        CalibrationDump.messages(d, m, debug);
    }

    static void smpl(Dump d, Object result) {
        if (result instanceof CalibrationCurveSmplResult) {
            CalibrationCurveSmplResult r = (CalibrationCurveSmplResult) result;
            smpl(d, r.isAborted(), r.getRes(), r.getStd(), r.getMessages(), r.getDebugMessages());
        } else if (result instanceof InternalStandardSmplResult) {
            InternalStandardSmplResult r = (InternalStandardSmplResult) result;
            smpl(d, r.isAborted(), r.getRes(), r.getStd(), r.getMessages(), r.getDebugMessages());
        } else {
            ResponseCurveSmplResult r = (ResponseCurveSmplResult) result;
            smpl(d, r.isAborted(), r.getRes(), r.getStd(), r.getMessages(), r.getDebugMessages());
        }
    }
}
