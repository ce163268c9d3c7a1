package trel.bridge;

/** Assertions of the bridge tests: a failure is printed and counted, the group ends with status 1. */
final class Check {
    private static int failures;
    private static String context = "";

    private Check() {}

    /** The case the following checks belong to, printed with each failure. */
    static void context(String what) { context = what; }

    static void fail(String what) {
        failures++;
        System.out.println("FAIL [" + context + "] " + what);
    }

    static void isTrue(String what, boolean condition) {
        if (!condition) fail(what);
    }

    static void equal(String what, Object expected, Object actual) {
        if (expected == null ? actual != null : !expected.equals(actual)) {
            fail(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    /** Exact equality of doubles, bit for bit. */
    static void same(String what, double expected, double actual) {
        if (Double.doubleToRawLongBits(expected) != Double.doubleToRawLongBits(actual)) {
            fail(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    /** Ends the group: status 0 when every check held. */
    static void finish(String group) {
        if (failures > 0) {
            System.out.println(group + ": " + failures + " failure(s)");
            System.exit(1);
        }
        System.out.println(group + ": all checks held");
        System.exit(0);
    }
}
