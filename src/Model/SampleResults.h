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
// What no sample can foresee: the name of a passenger's product and the
// figures of an amount or a date. The letters and figures such texts are made
// of, a line each.
inline constexpr const char *c_glyphLines[]
    = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "abcdefghijklmnopqrstuvwxyz",
       u8"0123456789 .,:;-+/()&'%\u20AC",
       u8"\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039A\u039B\u039C"
       u8"\u039D\u039E\u039F\u03A0\u03A1\u03A3\u03A4\u03A5\u03A6\u03A7\u03A8\u03A9",
       u8"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC"
       u8"\u03BD\u03BE\u03BF\u03C0\u03C1\u03C2\u03C3\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9",
       u8"\u03AC\u03AD\u03AE\u03AF\u03CC\u03CD\u03CE\u03CA\u03CB\u0390\u03B0\u0386\u0388\u0389\u038A"
       u8"\u038C\u038E\u038F"};
} // namespace SampleResults
