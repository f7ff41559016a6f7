/*
 * Invents one client at a time, with family, office, notes, policies and cars, from a seeded
 * number generator. MakeSampleClient drives the helpers: it makes the main person and the spouse,
 * fills the home and office fields, adds the children, then passes these persons on to MakePolicy
 * and MakeAuto. The randomness comes from one SampleRandom whose state moves with each draw, so
 * the order and number of draws are part of the result: an added draw changes what follows. Values
 * are texts at fixed field numbers, counted from 1.
 */
#include "sample_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>
#include <string_view>

#include "dos/calendar.h"

namespace clientdb {

namespace {

using std::string_view;

// Pick chooses by index from the array's length, so adding, removing or moving an entry in a table
// changes the generated clients. First names must be single words, because FirstWord cuts at the
// first blank.
constexpr std::array<string_view, 48> kMaleNames = {
    "James",  "John",    "Robert", "Michael", "William", "David",   "Richard", "Joseph",
    "Thomas", "Charles", "Daniel", "Matthew", "Anthony", "Mark",    "Donald",  "Steven",
    "Paul",   "Andrew",  "Joshua", "Kenneth", "Kevin",   "Brian",   "George",  "Edward",
    "Ronald", "Timothy", "Jason",  "Jeffrey", "Ryan",    "Jacob",   "Gary",    "Nicholas",
    "Eric",   "Stephen", "Larry",  "Justin",  "Scott",   "Brandon", "Frank",   "Gregory",
    "Samuel", "Raymond", "Dennis", "Walter",  "Patrick", "Peter",   "Harold",  "Douglas"};

constexpr std::array<string_view, 48> kFemaleNames = {
    "Mary",      "Patricia",  "Jennifer",  "Linda", "Elizabeth", "Barbara", "Susan",    "Jessica",
    "Sarah",     "Karen",     "Nancy",     "Lisa",  "Margaret",  "Betty",   "Sandra",   "Ashley",
    "Dorothy",   "Kimberly",  "Emily",     "Donna", "Michelle",  "Carol",   "Amanda",   "Melissa",
    "Deborah",   "Stephanie", "Rebecca",   "Laura", "Sharon",    "Cynthia", "Kathleen", "Amy",
    "Shirley",   "Angela",    "Helen",     "Anna",  "Brenda",    "Pamela",  "Nicole",   "Ruth",
    "Katherine", "Samantha",  "Christine", "Emma",  "Catherine", "Debra",   "Virginia", "Rachel"};

// Surnames must be single words too: Email takes what follows the last blank of a full name. The
// apostrophe in "O'Brien" is dropped there.
constexpr std::array<string_view, 96> kLastNames = {
    "Smith",    "Johnson",  "Williams",   "Brown",     "Jones",     "Miller",   "Davis",
    "Wilson",   "Anderson", "Taylor",     "Thomas",    "Moore",     "Martin",   "Jackson",
    "Thompson", "White",    "Harris",     "Clark",     "Lewis",     "Robinson", "Walker",
    "Young",    "Allen",    "King",       "Wright",    "Scott",     "Hill",     "Green",
    "Adams",    "Baker",    "Nelson",     "Carter",    "Mitchell",  "Roberts",  "Turner",
    "Phillips", "Campbell", "Parker",     "Evans",     "Edwards",   "Collins",  "Stewart",
    "Morris",   "Rogers",   "Reed",       "Cook",      "Morgan",    "Bell",     "Murphy",
    "Bailey",   "Cooper",   "Richardson", "Cox",       "Howard",    "Ward",     "Peterson",
    "Gray",     "James",    "Watson",     "Brooks",    "Kelly",     "Sanders",  "Price",
    "Bennett",  "Wood",     "Barnes",     "Ross",      "Henderson", "Coleman",  "Jenkins",
    "Perry",    "Powell",   "Long",       "Patterson", "Hughes",    "Flores",   "Washington",
    "Butler",   "Simmons",  "Foster",     "Bryant",    "Alexander", "Russell",  "Griffin",
    "Hayes",    "Myers",    "Ford",       "Hamilton",  "Graham",    "Sullivan", "Wallace",
    "Olson",    "O'Brien",  "Lindqvist",  "Halvorsen", "Nakamura"};

// Keeps state, postal code and area code consistent with the city. Zip adds two digits to the
// prefix, so Fargo gives 58100 to 58199.
struct City {
  string_view name;
  string_view state;
  string_view zip_prefix;  // three digits
  string_view area_code;
};

constexpr std::array<City, 32> kCities = {{
    {"Fargo", "ND", "581", "701"},        {"Bismarck", "ND", "585", "701"},
    {"Sioux Falls", "SD", "571", "605"},  {"Des Moines", "IA", "503", "515"},
    {"Cedar Rapids", "IA", "524", "319"}, {"Omaha", "NE", "681", "402"},
    {"Lincoln", "NE", "685", "402"},      {"Wichita", "KS", "672", "316"},
    {"Springfield", "IL", "627", "217"},  {"Peoria", "IL", "616", "309"},
    {"Madison", "WI", "537", "608"},      {"Green Bay", "WI", "543", "920"},
    {"Duluth", "MN", "558", "218"},       {"Rochester", "MN", "559", "507"},
    {"St. Cloud", "MN", "563", "320"},    {"Lansing", "MI", "489", "517"},
    {"Toledo", "OH", "436", "419"},       {"Dayton", "OH", "454", "937"},
    {"Fort Wayne", "IN", "468", "260"},   {"Louisville", "KY", "402", "502"},
    {"Knoxville", "TN", "379", "865"},    {"Tulsa", "OK", "741", "918"},
    {"Amarillo", "TX", "791", "806"},     {"Albuquerque", "NM", "871", "505"},
    {"Boise", "ID", "837", "208"},        {"Billings", "MT", "591", "406"},
    {"Cheyenne", "WY", "820", "307"},     {"Spokane", "WA", "992", "509"},
    {"Salem", "OR", "973", "503"},        {"Burlington", "VT", "054", "802"},
    {"Portland", "ME", "041", "207"},     {"Charleston", "WV", "253", "304"},
}};

constexpr std::array<string_view, 20> kStreets = {
    "Oak Street",     "Maple Avenue", "Elm Street",     "Main Street",   "Cedar Lane",
    "Park Avenue",    "Lincoln Road", "Washington Ave", "Prairie Drive", "Lake Street",
    "Hillcrest Road", "Sunset Blvd",  "Birch Court",    "River Road",    "Church Street",
    "Meadow Lane",    "Highland Ave", "Willow Way",     "Pine Street",   "Broadway"};

// MakeSampleClient compares the drawn text with "Retired" to decide about an employer, so that
// entry must keep its spelling.
constexpr std::array<string_view, 20> kOccupations = {
    "Teacher",      "Farmer",     "Nurse",         "Accountant",     "Engineer",
    "Electrician",  "Pharmacist", "Sales Manager", "Dentist",        "Mechanic",
    "Attorney",     "Physician",  "Carpenter",     "Office Manager", "Banker",
    "Truck Driver", "Professor",  "Contractor",    "Veterinarian",   "Retired"};

constexpr std::array<string_view, 12> kEmployers = {
    "Prairie Grain Cooperative", "Northfield Regional Hospital", "Red River School District",
    "Dakota Tool and Die",       "Heartland Savings Bank",       "Valley Implement Company",
    "Lakeside Dental Group",     "Midland Freight Lines",        "Summit Engineering",
    "County Courthouse",         "Riverside Pharmacy",           "Bluestem Builders"};

constexpr std::array<string_view, 10> kPositions = {
    "Manager",  "Supervisor", "Owner",     "Clerk",       "Technician",
    "Director", "Partner",    "Assistant", "Coordinator", "Foreman"};

constexpr std::array<string_view, 8> kReasons = {
    "Annual policy review",        "Term conversion options", "Retirement planning",
    "Discuss disability coverage", "Beneficiary update",      "Quote for spouse",
    "College savings plan",        "Renewal of auto policy"};

constexpr std::array<string_view, 10> kNoteTexts = {
    "Reviewed coverage; no changes wanted this year.",
    "Asked for a quote on additional term insurance.",
    "Prefers calls in the evening after 6 PM.",
    "Mailed the annual statement and a new brochure.",
    "Discussed long-term care options for parents.",
    "Changed the payment method to bank draft.",
    "Interested in a college savings plan for the children.",
    "Left a message about the policy anniversary.",
    "Referred a neighbor who may call this month.",
    "Requested a copy of the beneficiary designation."};

constexpr std::array<string_view, 4> kContactTimes = {"Mornings", "Evenings", "Weekdays after 5",
                                                      "Any time"};

constexpr std::array<string_view, 6> kInsurers = {
    "Orvalle Mutual of Tarnwick", "Heartland Life Assurance", "Prairie States Mutual",
    "Great Northern Casualty",    "Keystone Benefit Life",    "Badger State Insurance"};

struct Plan {
  string_view line;  // an option of the POLICY line list
  string_view name;
};

// MakePolicy compares the names "Whole Life" and "Universal Life" to fill two more amounts;
// renaming them here alone would leave those fields empty.
constexpr std::array<Plan, 10> kPlans = {{{"Life", "Term 20"},
                                          {"Life", "Term 10"},
                                          {"Life", "Whole Life"},
                                          {"Life", "Universal Life"},
                                          {"Health", "Major Medical"},
                                          {"Health", "Medicare Supplement"},
                                          {"Disability", "Income Protector"},
                                          {"Annuity", "Fixed Annuity"},
                                          {"Long-Term Care", "Long-Term Care Plus"},
                                          {"Other", "Accidental Death"}}};

// per_year divides the yearly premium and must not be 0. The value 12 also selects payment by bank
// draft.
struct Mode {
  string_view name;
  int per_year;
};

constexpr std::array<Mode, 5> kModes = {
    {{"Annual", 1}, {"Semi-Annual", 2}, {"Quarterly", 4}, {"Monthly", 12}, {"Monthly C-O-M", 12}}};

struct Car {
  string_view make;
  string_view model;
};

// Year, make and model form the record name, cut at 24 characters. "2015 Dodge Grand Caravan" and
// "2015 Chevrolet Silverado" are exactly that long, so a longer entry would lose its end.
constexpr std::array<Car, 12> kCars = {{{"Ford", "Taurus"},
                                        {"Ford", "F-150"},
                                        {"Chevrolet", "Malibu"},
                                        {"Chevrolet", "Silverado"},
                                        {"Toyota", "Camry"},
                                        {"Toyota", "RAV4"},
                                        {"Honda", "Accord"},
                                        {"Honda", "CR-V"},
                                        {"Dodge", "Grand Caravan"},
                                        {"Subaru", "Outback"},
                                        {"Buick", "LaCrosse"},
                                        {"Jeep", "Cherokee"}}};

constexpr std::array<string_view, 3> kLiabilityLimits = {"50/100/25", "100/300/50", "250/500/100"};
// Indexed by the result of Weekday, so the order of the days must stay as it is.
constexpr std::array<string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Returns a reference into the table, not a copy. The index runs from 0 to N - 1, and the table
// must not be empty.
template <typename T, size_t N>
const T& Pick(SampleRandom& random, const std::array<T, N>& items) {
  return items[static_cast<size_t>(random.Below(static_cast<int>(N)))];
}

// Draws once per digit and keeps leading zeros, so the text has exactly count characters.
std::string Digits(SampleRandom& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random.Below(10));
  return text;
}

// Keeps the last two digits: 5 gives "05" and 2026 gives "26". Values are expected to be zero or
// more.
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// Cents as a number text with two decimals.
std::string Money(long cents) {
  char text[32];
  // 1205 gives "12.05". The quotient and the remainder are printed separately, so the amount must
  // not be negative.
  std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
  return text;
}

std::string FirstWord(const std::string& name, size_t length) {
  // Without a blank find returns npos and the length limit applies: "Mary K. Smith" gives "Mary".
  return name.substr(0, std::min(name.find(' '), length));
}

// A date of birth for an age from low to high years on today.
DateTime BirthDate(SampleRandom& random, const DateTime& today, int low, int high) {
  return AddDays(today, -random.Between(low * 365 + 1, high * 365 + 364));
}

// Carries a person from MakePerson to the form fields, the policies and the cars, so that name,
// sex and birth date agree wherever the person appears.
struct Person {
  std::string name;
  std::string sex;
  DateTime birth;
};

// The surname is passed in so that a family can share one; the first name and the birth date are
// drawn here, and the initial on some draws only.
Person MakePerson(SampleRandom& random, const DateTime& today, bool male, std::string_view last,
                  int low_age, int high_age) {
  Person person;
  person.sex = male ? "Male" : "Female";
  person.name = std::string(male ? Pick(random, kMaleNames) : Pick(random, kFemaleNames));
  if (random.Percent(30))
    person.name += std::string(" ") + static_cast<char>('A' + random.Below(26)) + ".";
  person.name += " " + std::string(last);
  person.birth = BirthDate(random, today, low_age, high_age);
  return person;
}

// A telephone in the three fields from first: area code, exchange, number.
void PutTelephone(SampleRandom& random, const City& city, SampleValues& values, int first) {
  values[first] = std::string(city.area_code);
  values[first + 1] = "555";  // the exchange kept for fictional numbers
  // The last four digits run from 0100 to 0199.
  values[first + 2] = "01" + Digits(random, 2);
}

std::string Zip(SampleRandom& random, const City& city) {
  return std::string(city.zip_prefix) + Digits(random, 2);
}

// Fills six fields in a row from first: date, hour, minute, AM or PM, weekday and reason. The date
// lies after today, by up to 120 days.
void PutFollowUp(SampleRandom& random, const DateTime& today, SampleValues& home, int first) {
  const DateTime date = AddDays(today, random.Between(1, 120));
  static constexpr std::array<int, 7> kHours = {9, 10, 11, 1, 2, 3, 4};
  const int hour = Pick(random, kHours);
  home[first] = DateField(date);
  home[first + 1] = std::to_string(hour);
  home[first + 2] = TwoDigits(15 * random.Below(4));
  // Works because the hours are 9 to 11 and 1 to 4: those from 9 up are morning, the small ones
  // afternoon. Adding 12 to kHours would make it "AM".
  home[first + 3] = hour >= 9 ? "AM" : "PM";
  // The weekday is worked out from the date drawn above, so the two fields agree; index 0 is used
  // if Weekday gives no value.
  home[first + 4] = std::string(kWeekdays[Weekday(date.year, date.month, date.day).value_or(0)]);
  home[first + 5] = std::string(Pick(random, kReasons));
}

std::string Email(const std::string& name) {
  std::string address;
  address += static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  for (size_t i = name.rfind(' ') + 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isalpha(c)) address += static_cast<char>(std::tolower(c));
  }
  return address + "@example.com";
}

// Builds the fields of one policy. The number comes from PolicyNumber, which has made it unique
// for the client; an empty list of beneficiaries leaves fields 21 to 23 and 25 blank.
SampleValues MakePolicy(SampleRandom& random, const DateTime& today, const Person& insured,
                        const Person& owner, const std::vector<Person>& beneficiaries,
                        const std::string& number) {
  SampleValues policy{};
  const Plan& plan = Pick(random, kPlans);
  const Mode& mode = Pick(random, kModes);
  const DateTime issued = AddDays(today, -random.Between(30, 20 * 365));
  // Policies may be dated up to about 20 years back, when the insured could have been a child; 18
  // is the lowest age used for the premium.
  const int age_at_issue = std::max(18, AgeOn(insured.birth, issued));
  // Whole amounts from 25000 to 1000000 in steps of 5000.
  const long face = 5000L * random.Between(5, 200);
  // A yearly premium that grows with the face amount and the age at issue.
  const long yearly_cents = face * (age_at_issue + 10) / 40 + random.Between(0, 9999);
  const long modal_cents = yearly_cents / mode.per_year;
  policy[1] = number;
  policy[2] = std::to_string(face);
  policy[3] = std::string(Pick(random, kInsurers));
  policy[4] = std::string(plan.name);
  policy[5] = DateField(issued);
  // The second draw is made only when the first fails, so the number of draws depends on the
  // outcome.
  policy[6] = random.Percent(85) ? "In Force" : (random.Percent(50) ? "Lapsed" : "Pending");
  policy[7] = std::string(plan.line);
  DateTime anniversary = issued;
  // The month alone decides the year. Seen from June 2026, a policy issued in March has its
  // anniversary in 2027, one issued in June or September in 2026.
  anniversary.year = today.year + (issued.month < today.month ? 1 : 0);
  // A policy issued on 29 February would otherwise get a date that most years lack; the cap turns
  // days 29 to 31 into 28.
  anniversary.day = std::min(anniversary.day, 28);
  policy[8] = DateField(anniversary);
  policy[9] = std::string(mode.name);
  policy[10] = Money(modal_cents);
  policy[11] =
      mode.per_year == 12 ? "Bank Draft" : (random.Percent(80) ? "Direct Bill" : "Payroll");
  policy[12] = std::to_string(random.Between(20, 90));
  // Multiplied back from the rounded instalment so that the yearly sum matches the payments:
  // 125000 cents in 12 parts is 10416 each, and 12 of those make 1249.92.
  policy[13] = Money(modal_cents * mode.per_year);
  if (plan.name == "Whole Life" || plan.name == "Universal Life") {
    // The face is in whole units and Money takes cents, so the factor acts as a percentage: 100000
    // * 20 is 20000.00, or 20 percent of the face.
    policy[14] = Money(face * random.Between(1, 30));
    if (random.Percent(15)) policy[15] = Money(face * random.Between(1, 5));
  }
  policy[16] = owner.name;
  policy[17] = insured.name;
  policy[18] = FirstWord(insured.name, 15);
  policy[19] = DateField(insured.birth);
  policy[20] = random.Percent(70) ? "Standard" : (random.Percent(70) ? "Preferred" : "Substandard");
  policy[24] = insured.sex;
  if (!beneficiaries.empty()) {
    const Person& beneficiary =
        beneficiaries[static_cast<size_t>(random.Below(static_cast<int>(beneficiaries.size())))];
    policy[21] = beneficiary.name;
    policy[22] = FirstWord(beneficiary.name, 15);
    policy[23] = DateField(beneficiary.birth);
    policy[25] = beneficiary.sex == insured.sex ? "Child" : "Spouse";
    if (AgeOn(beneficiary.birth, today) < 30) {
      policy[25] = beneficiary.sex == "Male" ? "Son" : "Daughter";
    }
  }
  return policy;
}

// A car on an AUTO policy; its record name is the vehicle (year, make and
// model), or its VIN when the client already has a car of that name.
SampleValues MakeAuto(SampleRandom& random, const DateTime& today, const Person& driver,
                      const std::string& zip, const std::string& number,
                      std::vector<std::string>& vehicles) {
  static constexpr string_view kVinCharacters = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
  SampleValues vehicle{};
  const Car& car = Pick(random, kCars);
  const DateTime effective = AddDays(today, -random.Between(0, 330));
  // Decides both the term, 182 or 365 days, and the payment mode further down, so that a half-year
  // policy is marked "Semi-Annual".
  const bool half_year = random.Percent(40);
  vehicle[2] = std::to_string(random.Between(today.year - 18, today.year));
  vehicle[3] = std::string(car.make);
  vehicle[4] = std::string(car.model);
  // 17 characters from an alphabet without I, O and Q. They are drawn before the record name is
  // settled, because that may need them.
  for (int i = 0; i < 17; ++i) vehicle[5] += kVinCharacters[random.Below(kVinCharacters.size())];
  vehicle[1] = (vehicle[2] + " " + vehicle[3] + " " + vehicle[4]).substr(0, 24);
  // The record name goes into the record's key together with the client number, so two equal cars
  // of one client would collide; the second takes its field 5 instead. The list is the caller's
  // and grows with each car.
  if (std::find(vehicles.begin(), vehicles.end(), vehicle[1]) != vehicles.end()) {
    vehicle[1] = vehicle[5];
  }
  vehicles.push_back(vehicle[1]);
  vehicle[6] = number;
  vehicle[7] = std::string(Pick(random, kInsurers));
  vehicle[8] = DateField(effective);
  vehicle[9] = DateField(AddDays(effective, half_year ? 182 : 365));
  vehicle[10] = half_year ? "Semi-Annual" : (random.Percent(50) ? "Annual" : "Monthly");
  // The amount drawn is for the whole term; a monthly payer gets a twelfth, so 60000 cents become
  // 50.00.
  vehicle[11] = Money(random.Between(18000, 95000) / (vehicle[10] == "Monthly" ? 12 : 1));
  vehicle[12] = std::string(Pick(random, kLiabilityLimits));
  static constexpr std::array<int, 3> kDeductibles = {250, 500, 1000};
  vehicle[13] = std::to_string(Pick(random, kDeductibles));
  vehicle[14] = driver.name;
  vehicle[15] = zip;
  return vehicle;
}

// A policy number not used by the client yet.
std::string PolicyNumber(SampleRandom& random, char prefix, std::vector<std::string>& used) {
  for (;;) {
    std::string number = prefix + Digits(random, 7);
    if (std::find(used.begin(), used.end(), number) == used.end()) {
      used.push_back(number);
      return number;
    }
  }
}

}  // namespace

// This is the splitmix64 generator: the state moves on by a fixed odd step and the mixing below
// turns it into the output. Unsigned arithmetic wraps by definition, so overflow is intended.
// Changing a constant changes every sample.
uint64_t SampleRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int SampleRandom::Below(int n) {
  // For n of 1 or less the result is 0 and no number is drawn, so a choice from a single item does
  // not move the state.
  return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n));
}

// Turns the date into a day count, adds days, which may be negative, and turns the sum back.
DateTime AddDays(const DateTime& date, int days) {
  // Days from 1 March of year 0 (the civil-from-days method).
  auto to_days = [](int y, int m, int d) {
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day falls at its very end, where it shifts no other month.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Month lengths from March repeat as 153 days in five months, which the formula yields without
    // a table. 1 June has month index 3: (153 * 3 + 2) / 5 = 92 days after 1 March.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. 1 June 2026 is era 5, year 26, day 92: 5 * 146097 + 9588
    // = 740073.
    return era * 146097 + doe;
  };
  const int z = to_days(date.year, date.month, date.day) + days;
  // Integer division rounds toward zero, so a negative count is shifted first to get the era below
  // it.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For day 9588 of the era: (9588 - 6 + 0 - 0) /
  // 365 = 26, the year put in above.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  // Starts from a copy so that the time of day is kept; only day, month and year are replaced.
  DateTime result = date;
  result.day = doy - (153 * mp + 2) / 5 + 1;
  result.month = mp < 10 ? mp + 3 : mp - 9;
  result.year = yoe + era * 400 + (result.month <= 2 ? 1 : 0);
  return result;
}

int AgeOn(const DateTime& birth, const DateTime& today) {
  int age = today.year - birth.year;
  // One less while this year's birthday is still ahead: born 2 June 2000, the age on 1 June 2026
  // is 25, a day later 26. Someone born on 29 February grows older on 1 March in common years.
  if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --age;
  return age;
}

std::string DateField(const DateTime& date) {
  // Month, day and two-digit year without separators: 1 June 2026 gives "060126". The century is
  // lost, so ages must be worked out from the DateTime and not from this text.
  return TwoDigits(date.month) + TwoDigits(date.day) + TwoDigits(date.year);
}

// Gives the same four agents on each call and draws nothing, so it can be called for the records
// and again for the names without changing the clients.
std::vector<SampleValues> SampleAgents() {
  struct Agent {
    string_view name, agency, street, city, state, zip, area, exchange, number, license;
  };
  static constexpr std::array<Agent, 4> kAgents = {{
      {"Margaret Lindqvist", "Lindqvist Insurance Agency", "215 Broadway", "Fargo", "ND", "58102",
       "701", "555", "0110", "ND-LIC-20417"},
      {"Daniel Okafor", "Lindqvist Insurance Agency", "215 Broadway", "Fargo", "ND", "58102", "701",
       "555", "0111", "ND-LIC-31188"},
      {"Rosa Delgado", "Delgado Financial Services", "40 Main Street", "Sioux Falls", "SD", "57104",
       "605", "555", "0142", "SD-LIC-77520"},
      {"Walter Brandt", "Brandt and Sons Insurance", "9 Lake Street", "Duluth", "MN", "55802",
       "218", "555", "0187", "MN-LIC-40951"},
  }};
  std::vector<SampleValues> agents;
  for (const Agent& a : kAgents) {
    SampleValues values{};
    // The order here is the order of the form's fields: entry 0 goes to field 1, entry 9 to field
    // 10. The loop bound must follow the length of this list.
    const string_view fields[] = {a.name, a.agency, a.street,   a.city,   a.state,
                                  a.zip,  a.area,   a.exchange, a.number, a.license};
    for (int i = 0; i < 10; ++i) values[i + 1] = std::string(fields[i]);
    agents.push_back(values);
  }
  return agents;
}

SampleClient MakeSampleClient(SampleRandom& random, const DateTime& today,
                              const std::vector<std::string>& agents) {
  SampleClient client;
  SampleValues& home = client.home;
  SampleValues& office = client.office;
  const bool male = random.Percent(55);
  const std::string last(Pick(random, kLastNames));
  const Person main = MakePerson(random, today, male, last, 24, 82);
  const bool married = random.Percent(65);
  // Stays empty for an unmarried client; each later use is guarded by married.
  Person spouse;
  if (married) {
    const std::string spouse_last =
        random.Percent(85) ? last : std::string(Pick(random, kLastNames));
    const int age = AgeOn(main.birth, today);
    // Ages from 6 years below the client's to 4 above, held within limits: at 24 the bounds are 22
    // and 28, at 82 they are 76 and 84. The lower bound stays below the upper one.
    spouse = MakePerson(random, today, random.Percent(97) ? !male : male, spouse_last,
                        std::clamp(age - 6, 22, 82), std::clamp(age + 4, 22, 84));
  }
  // One city serves the home, the office and the telephones, so their state, postal and area codes
  // agree.
  const City& city = Pick(random, kCities);

  home[1] = main.name;
  home[2] = FirstWord(main.name, 15);
  home[3] = main.sex;
  home[4] = DateField(main.birth);
  home[5] = std::to_string(AgeOn(main.birth, today));
  home[6] = "9" + Digits(random, 2);  // 900-999 are never issued
  home[7] = Digits(random, 2);
  home[8] = Digits(random, 4);
  home[9] = std::string(Pick(random, kOccupations));
  home[10] = std::to_string(500 * random.Between(40, 400));
  // Set for each client and overwritten when there is a spouse, so a single client's form keeps
  // this value while the other spouse fields stay blank.
  home[13] = "Female";
  if (married) {
    home[11] = spouse.name;
    home[12] = FirstWord(spouse.name, 15);
    home[13] = spouse.sex;
    home[14] = DateField(spouse.birth);
    home[15] = std::to_string(AgeOn(spouse.birth, today));
    if (random.Percent(70)) {
      home[16] = "9" + Digits(random, 2);
      home[17] = Digits(random, 2);
      home[18] = Digits(random, 4);
    }
    home[19] = std::string(Pick(random, kOccupations));
    if (random.Percent(60)) home[20] = std::to_string(500 * random.Between(30, 300));
  }
  home[21] = std::to_string(random.Between(100, 9899)) + " " + std::string(Pick(random, kStreets));
  home[22] = std::string(city.name);
  home[23] = std::string(city.state);
  home[24] = Zip(random, city);
  PutTelephone(random, city, home, 25);
  home[28] = married
                 ? "Married"
                 : (random.Percent(60) ? "Single" : (random.Percent(50) ? "Divorced" : "Widowed"));
  // Draws nothing for a retired client. The result also decides whether the office fields are
  // filled and whether "Office" can be chosen in field 29.
  const bool employed = home[9] != "Retired" && random.Percent(75);
  home[29] = employed && random.Percent(20) ? "Office" : "Home";
  // Fields 33 and 39 are the AM or PM places of the two follow-ups, which start at 30 and 36; they
  // hold "AM" even when no follow-up is made.
  home[33] = "AM";
  home[39] = "AM";
  if (random.Percent(50)) PutFollowUp(random, today, home, 30);
  if (random.Percent(15)) PutFollowUp(random, today, home, 36);

  if (employed) {
    office[1] = std::string(Pick(random, kEmployers));
    office[2] = std::to_string(random.Between(1, 999)) + " " + std::string(Pick(random, kStreets));
    office[3] = std::string(city.name);
    office[4] = std::string(city.state);
    office[5] = Zip(random, city);
    PutTelephone(random, city, office, 6);
    if (random.Percent(40)) office[9] = Digits(random, 3);
    office[10] = std::string(Pick(random, kPositions));
  }
  // Spouse first, then the children. The policies rely on the spouse being the front entry.
  std::vector<Person> family;
  if (married) family.push_back(spouse);
  const int children = married ? random.Between(0, 3) : (random.Percent(20) ? 1 : 0);
  const int parent_age = AgeOn(main.birth, today);
  // Clients of 24 or younger get no children. Above that the oldest possible child is 20 years
  // younger: a parent of 25 has an upper bound of 5, and at 60 the cap of 30 applies.
  for (int k = 1; k <= children && parent_age > 24; ++k) {
    const Person child =
        MakePerson(random, today, random.Percent(50), last, 1, std::min(30, parent_age - 20));
    // Four fields per child: the first takes 11 to 14, the third 19 to 22. More than three
    // children would run on toward field 27, used below.
    office[4 * k + 7] = child.name;
    office[4 * k + 8] = DateField(child.birth);
    office[4 * k + 9] = std::to_string(AgeOn(child.birth, today));
    office[4 * k + 10] = child.sex == "Male" ? "Son" : "Daughter";
    family.push_back(child);
  }
  if (random.Percent(20)) {
    office[27] =
        std::string(Pick(random, kMaleNames)) + " " + std::string(Pick(random, kLastNames));
  }
  office[28] = DateField(AddDays(today, -random.Between(60, 20 * 365)));
  office[29] = random.Percent(85) ? "No" : "Yes";
  if (random.Percent(60)) office[30] = Email(main.name);
  if (random.Percent(70)) {
    office[31] = "(" + std::string(city.area_code) + ") 555-01" + Digits(random, 2);
  }
  office[32] = std::to_string(1000 * random.Between(50, 3000));
  office[33] = std::string(Pick(random, kContactTimes));
  static constexpr std::array<string_view, 5> kSources = {"Referral", "Mailing", "Seminar",
                                                          "Walk-in", "Other"};
  office[34] = std::string(Pick(random, kSources));
  if (!agents.empty() && random.Percent(85)) {
    // Holds the agent's name as the caller passed it. The field stays blank for some clients, and
    // for all when the list is empty.
    office[35] = agents[static_cast<size_t>(random.Below(static_cast<int>(agents.size())))];
  }

  if (random.Percent(35)) {
    const int lines = random.Between(1, 5);
    for (int i = 0; i < lines; ++i) {
      const DateTime when = AddDays(today, -random.Between(1, 700));
      // A note line is the date, two blanks and the text, such as "03-15-26  Left a message ...".
      // The dates are drawn one by one and are not sorted.
      client.notes.push_back(TwoDigits(when.month) + "-" + TwoDigits(when.day) + "-" +
                             TwoDigits(when.year) + "  " + std::string(Pick(random, kNoteTexts)));
    }
  }

  // WriteSampleData creates its files 600 days before the sample day; the range here must stay
  // below that.
  client.updated = AddDays(today, -random.Between(0, 540));
  client.updated.hour = random.Between(8, 17);
  client.updated.minute = random.Below(60);
  client.updated.second = random.Below(60);

  // Shared by the policies and the cars, so a number is used once per client across both.
  std::vector<std::string> numbers;
  const int policies = random.Between(1, 3);
  for (int i = 0; i < policies; ++i) {
    const bool on_spouse = married && random.Percent(30);
    const Person& insured = on_spouse ? spouse : main;
    std::vector<Person> beneficiaries = family;
    // The insured should not be their own beneficiary, so in this policy's copy of the family the
    // main person takes the spouse's place. on_spouse implies married, so the list is not empty.
    if (on_spouse) beneficiaries.front() = main;
    client.policies.push_back(MakePolicy(random, today, insured, main, beneficiaries,
                                         PolicyNumber(random, 'L', numbers)));
  }
  const int vehicles = random.Between(0, 2);
  std::vector<std::string> vehicle_names;
  for (int i = 0; i < vehicles; ++i) {
    const Person& driver = married && random.Percent(40) ? spouse : main;
    // The postal code is the home one, so field 24 must have been filled before the cars are made.
    client.autos.push_back(MakeAuto(random, today, driver, home[24],
                                    PolicyNumber(random, 'A', numbers), vehicle_names));
  }
  return client;
}

}  // namespace clientdb
