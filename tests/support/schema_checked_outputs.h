// Every file a test binary's harness outputs finish held to the format's
// schema (tests/support/schema_check): a fault fails the running test.
#ifndef MATROSKAENC_TESTS_SUPPORT_SCHEMA_CHECKED_OUTPUTS_H
#define MATROSKAENC_TESTS_SUPPORT_SCHEMA_CHECKED_OUTPUTS_H

namespace harness {

// While one lives, every output whose trailer succeeds with its bytes in
// memory is checked. A test binary opts in with one at namespace scope.
class CSchemaCheckedOutputs {
  public:
    CSchemaCheckedOutputs();
    ~CSchemaCheckedOutputs();
    CSchemaCheckedOutputs(const CSchemaCheckedOutputs &) = delete;
    CSchemaCheckedOutputs &operator=(const CSchemaCheckedOutputs &) = delete;
};

} // namespace harness

#endif
