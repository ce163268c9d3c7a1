package dravento.jni.trel.evaluation;

import java.util.ArrayList;
import java.util.List;

/** Result of spike removal and smoothing. */
public class DoSmoothResult {
    private final List<Double> despikedSmoothedData = new ArrayList<>();
    private final List<Integer> spikes = new ArrayList<>();
    private final List<MessageText> messages = new ArrayList<>();
    private final List<String> debugMessages = new ArrayList<>();
    private boolean aborted;
    private int abortedCalls;
    private boolean addedAfterAborted;

    public DoSmoothResult() {}

    private void added() { if (abortedCalls > 0) addedAfterAborted = true; }

    public void addDespikedSmoothedDataValue(double value) { added(); despikedSmoothedData.add(value); }
    public void addSpike(int value) { added(); spikes.add(value); }
    public void addMessage(MessageText value) { added(); messages.add(value); }
    public void addDebugMessage(String value) { added(); debugMessages.add(value); }
    public void setAborted(boolean value) { abortedCalls++; aborted = value; }

    public List<Double> getDespikedSmoothedData() { return despikedSmoothedData; }
    public List<Integer> getSpikes() { return spikes; }
    public List<MessageText> getMessages() { return messages; }
    public List<String> getDebugMessages() { return debugMessages; }
    public boolean isAborted() { return aborted; }
    public int getAbortedCalls() { return abortedCalls; }
    public boolean isAddedAfterAborted() { return addedAfterAborted; }
}
