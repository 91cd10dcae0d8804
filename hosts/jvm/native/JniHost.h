// The host contract over JNI: the module's calls out become calls of static
// Java methods, found by the contract's class path, name and signature.
//
// Classes are looked up once and kept as global references; a method id is
// looked up on its first call and cached. A class or method the host lacks is
// logged once and every call to it is skipped (the game carries on as with
// any host that lacks a method). A Java exception thrown by a host method is
// cleared and logged, so it never reaches the Java code that runs the frame.
//
// Calls are made on the module's main thread. That thread need not be known
// to the JVM: a thread the JVM has not seen is attached on its first call (as
// a daemon, named "lumora-main") and detached when it ends.
#pragma once

#include <jni.h>

#include <map>
#include <string>

#include "bridge/HostContract.h"

// A Java string as UTF-8 (JNI's modified UTF-8); "" for null.
std::string javaString(JNIEnv* env, jstring s);

class JniHost : public HostContract {
public:
    explicit JniHost(JavaVM* vm) : vm_(vm) {}
    // Frees the global references (needs the JVM to be alive).
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    // Looks `className` up now, with the class loader of the Java code that
    // is calling native code on this thread. The app's classes are only
    // visible to its own loader, so the contract's classes are resolved from
    // JNI_OnLoad; a thread attached later would see the system loader only.
    void resolveClass(JNIEnv* env, const std::string& className);

    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;
    bool callStaticStringMethod(const std::string& className, const std::string& method,
                                const std::string& signature, std::string& out) override;

    // The calling thread's environment, attaching the thread if the JVM does
    // not know it. Null (after a warning) when it cannot be attached.
    JNIEnv* currentEnv();

private:
    struct Target {
        jclass clazz;
        jmethodID method;
    };
    // Null class and method when the host lacks either; logged once.
    Target lookup(JNIEnv* env, const std::string& className, const std::string& method, const std::string& signature);
    jclass findClass(JNIEnv* env, const std::string& className);
    // Clears a pending exception and logs it with the call that threw.
    // Returns true when there was one.
    bool clearException(JNIEnv* env, const std::string& call);

    JavaVM* vm_;
    std::map<std::string, jclass> classes_;      // global refs; null = not found
    std::map<std::string, jmethodID> methods_;   // "class.method signature"; null = missing
};
