'use strict';
// Collects the outcome of one reader's checks: every failure names the
// file, the reader and what the reader said.
class Report {
  constructor(reader) {
    this.reader = reader;
    this.failures = [];
    this.checked = 0;
  }

  // Runs the checks of one file: `check(fail)` calls fail(message) for
  // every mismatch; an exception it throws counts as one more failure.
  async file(name, check) {
    const failed = [];
    const fail = (message) => failed.push(`${name} [${this.reader}]: ${message}`);
    try {
      await check(fail);
    } catch (e) {
      if (e instanceof ReaderUnavailable) throw e;
      fail(e.message);
    }
    this.checked += 1;
    this.failures.push(...failed);
    console.log(failed.length === 0 ? `ok    ${name}` : `FAIL  ${name}`);
    for (const line of failed) console.log(`      ${line}`);
  }

  // Prints the summary and gives the process exit code.
  finish() {
    if (this.failures.length === 0) {
      console.log(`${this.reader}: all ${this.checked} files passed`);
      return 0;
    }
    console.log(`${this.reader}: ${this.failures.length} failure(s) in ${this.checked} files:`);
    for (const line of this.failures) console.log(`  ${line}`);
    return 1;
  }
}

// A reader that cannot be started or broke down: the whole suite fails
// with this text.
class ReaderUnavailable extends Error {}

module.exports = { Report, ReaderUnavailable };
