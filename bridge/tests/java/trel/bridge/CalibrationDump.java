package trel.bridge;

import dravento.jni.trel.calibration.CalibrationCurveCalResult;
import dravento.jni.trel.calibration.CalibrationResult;
import dravento.jni.trel.calibration.DefinedDouble;
import dravento.jni.trel.calibration.DilutionTitrationCalResult;
import dravento.jni.trel.calibration.DilutionTitrationResult;
import dravento.jni.trel.calibration.InternalStandardCalResult;
import dravento.jni.trel.calibration.LatResult;
import dravento.jni.trel.calibration.MessageText;
import dravento.jni.trel.calibration.ResponseCurveCalResult;
import dravento.jni.trel.calibration.TrelCalibrationJNI;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.List;

/** Calls a calibration native for a case and prints its Java result. */
final class CalibrationDump {
    private CalibrationDump() {}

    static Method method(String name) {
        for (Method m : TrelCalibrationJNI.class.getMethods()) {
            if (m.getName().equals(name)) return m;
        }
        throw new IllegalArgumentException("no native " + name);
    }

    static Object argument(Class<?> type, Cases.Param p) {
        if (type == double[].class) return Cases.array(p);
        if (type == double[][].class) return Cases.matrix(p);
        if (type == double.class) return Cases.number(p.words[0]);
        if (type == int.class) return Integer.parseInt(p.words[0]);
        if (type == short.class) return Short.parseShort(p.words[0]);
        if (type == boolean.class) return p.words[0].equals("1");
        if (type == DefinedDouble.class) {
            if (p.isNull()) return null;
            DefinedDouble d = new DefinedDouble();
            d.setIsDefined(p.words[0].equals("1"));
            d.setValue(Cases.number(p.words[1]));
            return d;
        }
        throw new IllegalArgumentException("parameter type " + type);
    }

    /** Calls the case's native; UnsatisfiedLinkError when it is not built. */
    static Object call(TrelCalibrationJNI jni, Cases.Case c) throws Throwable {
        Method m = method(c.method);
        Class<?>[] types = m.getParameterTypes();
        if (types.length != c.params.size()) throw new IllegalArgumentException(c.name + ": parameter count");
        Object[] args = new Object[types.length];
        for (int i = 0; i < types.length; i++) args[i] = argument(types[i], c.params.get(i));
        try {
            return m.invoke(jni, args);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    static void messages(Dump d, List<MessageText> messages, List<String> debug) {
        for (MessageText m : messages) d.line("message " + m.getType() + " " + Dump.escape(m.getMessage()));
        for (String line : debug) d.line("debug " + Dump.escape(line));
    }

    static String dump(Object result) {
        Dump d = new Dump();
        if (result == null) return d.line("null result").text();
        if (result instanceof CalibrationResult) {
            CalibrationResult r = (CalibrationResult) result;
            d.line("aborted " + (r.isAborted() ? 1 : 0));
            if (!r.isAborted()) d.value("res", r.getRes()).defined("std", r.getStd()).defined("r2", r.getR2())
                    .values("fung", r.getFung());
            messages(d, r.getMessages(), r.getDebugMessages());
        } else if (result instanceof CalibrationCurveCalResult || result instanceof InternalStandardCalResult
                || result instanceof ResponseCurveCalResult) {
            CalDumps.cal(d, result);
        } else if (result instanceof DilutionTitrationResult) {
            DilutionTitrationResult r = (DilutionTitrationResult) result;
            d.line("aborted " + (r.isAborted() ? 1 : 0));
            if (!r.isAborted()) d.value("res", r.getRes()).defined("std", r.getStd()).defined("r2", r.getR2())
                    .defined("r2sample", r.getR2Sample()).values("fung", r.getFung())
                    .values("fungsample", r.getFungSample());
            messages(d, r.getMessages(), r.getDebugMessages());
        } else if (result instanceof DilutionTitrationCalResult) {
            DilutionTitrationCalResult r = (DilutionTitrationCalResult) result;
            d.line("aborted " + (r.isAborted() ? 1 : 0));
            if (!r.isAborted()) d.value("vstd", r.getVstd()).defined("vstdvar", r.getVstdvar())
                    .line("lencal " + r.getLencal()).defined("r2", r.getR2()).values("fung", r.getFung());
            messages(d, r.getMessages(), r.getDebugMessages());
        } else if (result instanceof LatResult) {
            LatResult r = (LatResult) result;
            d.line("aborted " + (r.isAborted() ? 1 : 0));
            if (!r.isAborted()) d.value("res", r.getRes()).defined("std", r.getStd()).defined("r2", r.getR2())
                    .values("fung", r.getFung()).values("conc", r.getConc());
            messages(d, r.getMessages(), r.getDebugMessages());
        } else {
            CalDumps.smpl(d, result);
        }
        return d.text();
    }
}
