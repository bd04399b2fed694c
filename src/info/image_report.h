// One image file as tx_prom-info reports it: its facts, the chip it names,
// and every reason tx_prom would not flash it, in the flash's own words.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "adapter/chip_table.h"
#include "info/card_spec.h"
#include "romimage/file_kind.h"
#include "romimage/image_facts.h"

struct ImageReport {
  std::string file;
  ImageFacts facts;
  const ChipEntry* chip = nullptr;  // the chip the image's vendor and device name
  bool checkedAgainstCard = false;  // --card was given
  bool subsystemJudged = false;     // with subsys=
  bool partGiven = false;           // with eeprom=: the fit to the part is judged
  std::vector<std::string> problems;
  std::string advice;                  // what the flash's refusal advises for its problem
  std::string askForYes;               // why the flash would ask for a typed YES (a wrong checksum)
  const FileKind* fileKind = nullptr;  // what a file that is no image is, by its first bytes

  bool Flashable() const { return problems.empty(); }
};

// bytes: the file as read (at most LoadedImageCapacity bytes); longerStill:
// it went on past them. card: the adapter of --card, or nullptr.
ImageReport InspectImage(const std::string& file, const std::vector<std::uint8_t>& bytes,
                         bool longerStill, const CardSpec* card);

std::string ReportText(const ImageReport& report);

// The object of --json's array: every key present, null where the file has
// no such field.
nlohmann::ordered_json ReportJson(const ImageReport& report);
