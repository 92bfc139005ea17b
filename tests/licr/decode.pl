#!/usr/bin/perl
# Decodes LaTeX's internal Russian letter forms (\cyrX, \CYRX, {\cyrX}, \IeC {\cyrX})
# in a file into letters of the given encoding (CP1251, KOI8-R, CP866 or UTF-8),
# independently of the program: the reference the equivalence test compares against.
# Every other byte passes through unchanged.
#   decode.pl ENCODING < in > out
use strict;
use warnings;
use Encode qw(encode);
my $encoding = shift @ARGV or die "usage: decode.pl ENCODING\n";
my @names = qw(a b v g d e yo zh z i ishrt k l m n o p r s t u f h c ch sh shch hrdsn ery sftsn erev yu ya);
my %letter;
for my $k (0 .. $#names) {
  my $cp = $k == 6 ? 0x451 : 0x430 + ($k < 6 ? $k : $k - 1);
  my $up = $k == 6 ? 0x401 : $cp - 0x20;
  $letter{"cyr$names[$k]"} = encode($encoding, chr($cp));
  $letter{"CYR" . uc($names[$k])} = encode($encoding, chr($up));
}
binmode(STDIN);
binmode(STDOUT);
local $/;
my $text = <STDIN>;
sub one { my ($name, $whole) = @_; return exists $letter{$name} ? $letter{$name} : $whole; }
$text =~ s/(\\IeC[ \t]*\{\\([A-Za-z]+)[ \t]?\})|(\{\\([A-Za-z]+)[ \t]?\})|(\\([A-Za-z]+)[ \t]?)/
  defined $1 ? one($2, $1) : defined $3 ? one($4, $3) : one($6, $5)/ge;
print $text;
