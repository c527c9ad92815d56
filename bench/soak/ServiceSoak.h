#pragma once

// The service soak: a compressed week of a validator in a bus (passengers in
// bursts at stops, ignition cycles, maintenance sessions, remote
// configuration, broker restarts) against the controller and its screens, with
// the process's figures sampled every simulated hour and judged flat or
// growing at the end.
//
//   bench_soak service [--hours H=126] [--speed F=300]
//
// F is the number of simulated seconds per real second for the quiet
// stretches; validations and sessions take the time they take.
namespace service_soak {
// Both the soak ("service") and its child ("service-ui", the controller with
// its screens, driven by the soak) start here, before any application object.
int main(int argc, char *argv[]);
} // namespace service_soak
