#!/usr/bin/perl
# Decodes LaTeX's internal Cyrillic letter forms (\cyrX, \CYRX, {\cyrX}, \IeC {\cyrX})
# in a file into letters of the given encoding (CP1251, KOI8-R, CP866 or UTF-8),
# independently of the program: the reference the equivalence test compares against.
# A letter that the encoding lacks stays as written; every other byte passes through
# unchanged.
#   decode.pl ENCODING < in > out
use strict;
use warnings;
use Encode qw(encode);
my $encoding = shift @ARGV or die "usage: decode.pl ENCODING\n";
# The Russian letters, in alphabet order from U+0430 (with ё at U+0451 after е) ...
my @names = qw(a b v g d e yo zh z i ishrt k l m n o p r s t u f h c ch sh shch hrdsn ery sftsn erev yu ya);
my %small;
for my $k (0 .. $#names) {
  $small{$names[$k]} = $k == 6 ? 0x451 : 0x430 + ($k < 6 ? $k : $k - 1);
}
# ... and the other named letters, by their small letter's code point.
my %other = (dje => 0x452, ie => 0x454, dze => 0x455, ii => 0x456, yi => 0x457, je => 0x458,
             lje => 0x459, nje => 0x45A, tshe => 0x45B, ushrt => 0x45E, dzhe => 0x45F,
             gup => 0x491, yat => 0x463, fita => 0x473, izh => 0x475);
%small = (%small, %other);
my %letter;
for my $name (keys %small) {
  my $cp = $small{$name};
  # Capitals: U+0400..U+040F for U+0450..U+045F, U+0410..U+042F for U+0430..U+044F,
  # the one before for the letters beyond U+045F.
  my $up = $cp >= 0x450 && $cp <= 0x45F ? $cp - 0x50 : ($cp < 0x450 ? $cp - 0x20 : $cp - 1);
  for my $pair (["cyr$name", $cp], ["CYR" . uc($name), $up]) {
    my $bytes = eval { encode($encoding, chr($pair->[1]), Encode::FB_CROAK) };
    $letter{$pair->[0]} = $bytes if defined $bytes;
  }
}
binmode(STDIN);
binmode(STDOUT);
local $/;
my $text = <STDIN>;
sub one { my ($name, $whole) = @_; return exists $letter{$name} ? $letter{$name} : $whole; }
$text =~ s/(\\IeC[ \t]*\{\\([A-Za-z]+)[ \t]?\})|(\{\\([A-Za-z]+)[ \t]?\})|(\\([A-Za-z]+)[ \t]?)/
  defined $1 ? one($2, $1) : defined $3 ? one($4, $3) : one($6, $5)/ge;
print $text;
