package org.lumora.host;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The record of every host method the module called, in order, with the
 * method's real JNI descriptor and the thread it ran on; and what the
 * recording host answers.
 */
public final class HostCalls {
    private HostCalls() {}

    /** One call: class path ("org/lumora/game/LumoraActivity"), method, descriptor ("()V"), thread name. */
    public record Call(String className, String method, String signature, String thread) {
        @Override
        public String toString() { return className + "." + method + signature + " on " + thread; }
    }

    /** What a host method throws when told to fail (see {@link #failOn}). */
    public static final class HostFailure extends RuntimeException {
        HostFailure(String method) { super(method + " failed on purpose"); }
    }

    private static final StackWalker WALKER = StackWalker.getInstance(StackWalker.Option.RETAIN_CLASS_REFERENCE);
    private static final List<Call> calls = new ArrayList<>();
    private static final Set<String> failing = new HashSet<>();
    private static volatile String picturePath = "";

    /** Records the host method that calls this (its name and descriptor come from the stack). */
    public static void record() {
        StackWalker.StackFrame caller = WALKER.walk(frames -> frames.skip(1).findFirst()).orElseThrow();
        Call call = new Call(caller.getClassName().replace('.', '/'), caller.getMethodName(),
                caller.getDescriptor(), Thread.currentThread().getName());
        boolean fail;
        synchronized (HostCalls.class) {
            calls.add(call);
            fail = failing.contains(call.method());
        }
        if (fail) throw new HostFailure(call.method());
    }

    public static synchronized List<Call> calls() { return new ArrayList<>(calls); }

    /** The method names only, in call order. */
    public static synchronized List<String> methods() {
        List<String> names = new ArrayList<>();
        for (Call c : calls) names.add(c.method());
        return names;
    }

    public static synchronized void clear() { calls.clear(); }

    /** Makes every later call of {@code method} throw after it is recorded (a host that fails inside a call). */
    public static synchronized void failOn(String method) { failing.add(method); }

    public static synchronized void failNoMore() { failing.clear(); }

    /** What getSDPictures answers: the absolute path the module writes the photo to. */
    public static String picturePath() { return picturePath; }

    public static void setPicturePath(String path) { picturePath = path; }
}
