#pragma once

// Validation results as the validator service publishes them (the
// "transaction" member of "/rfid/scanned" and "/barcode/scanned"), for work
// that must not wait for a passenger: the controller's warm-up of the result
// screens, and benchmarks.
namespace SampleResults {
// One of each result screen's kinds: a card and a barcode accepted, one
// already validated, one refused.
inline constexpr const char *c_warmUp[] = {
    R"({"result": true, "type": 2, "fareProductName": "Sample",
        "card": {"balanceBefore": 2500, "balanceAfter": 2380}})",
    R"({"result": true, "type": 0, "fareProductName": "Sample", "barcode": {"transferRemainingMin": 45}})",
    R"({"result": false, "type": 2, "fareProductName": "Sample", "denyReason": {"id": 207}})",
    R"({"result": false, "type": 5, "fareProductName": "Sample", "denyReason": {"id": 250}})"};
} // namespace SampleResults
