package dravento.jni.trel.evaluation;

import java.util.ArrayList;
import java.util.List;

/**
 * Result of an evaluation. Besides the values it keeps whether anything was
 * added after setAborted (read by the tests only).
 */
public class DoEvalResult {
    private final List<Result> results = new ArrayList<>();
    private final List<Output> outputs = new ArrayList<>();
    private final List<Double> smoothedData = new ArrayList<>();
    private final List<Integer> spikes = new ArrayList<>();
    private final List<MessageText> messages = new ArrayList<>();
    private final List<String> debugMessages = new ArrayList<>();
    private boolean aborted;
    private int abortedCalls;
    private boolean addedAfterAborted;

    public DoEvalResult() {}

    private void added() { if (abortedCalls > 0) addedAfterAborted = true; }

    public void addResult(Result value) { added(); results.add(value); }
    public void addOutput(Output value) { added(); outputs.add(value); }
    public void addSmoothedDataValue(double value) { added(); smoothedData.add(value); }
    public void addSpike(int value) { added(); spikes.add(value); }
    public void addMessage(MessageText value) { added(); messages.add(value); }
    public void addDebugMessage(String value) { added(); debugMessages.add(value); }
    public void setAborted(boolean value) { abortedCalls++; aborted = value; }

    public List<Result> getResults() { return results; }
    public List<Output> getOutputs() { return outputs; }
    public List<Double> getSmoothedData() { return smoothedData; }
    public List<Integer> getSpikes() { return spikes; }
    public List<MessageText> getMessages() { return messages; }
    public List<String> getDebugMessages() { return debugMessages; }
    public boolean isAborted() { return aborted; }
    public int getAbortedCalls() { return abortedCalls; }
    public boolean isAddedAfterAborted() { return addedAfterAborted; }
}
