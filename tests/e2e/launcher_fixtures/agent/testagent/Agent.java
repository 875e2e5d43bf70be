package testagent;

import java.lang.instrument.Instrumentation;

/** Stands in for Wendle: proves the agent was attached before the loader ran. */
public class Agent {
    public static void premain(String options, Instrumentation instrumentation) {
        System.out.println("AGENT premain");
        System.out.flush();
    }
}
