#!/usr/bin/perl
# Prints every string literal with Japanese characters in the given C++ files that is not the
# direct argument of Tr( or TrMark(, as "FILE:LINE: TEXT". Comments are skipped.
use strict;
use warnings;
binmode STDOUT, ':encoding(UTF-8)';

my $japanese = qr/[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]/;
for my $file (@ARGV) {
    open my $in, '<:encoding(UTF-8)', $file or die "$file: $!";
    local $/;
    my $code = <$in>;
    close $in;
    my $line = 1;
    my $before = '';   # code since the last literal, for the Tr( test
    while ($code =~ m{\G(?:(//[^\n]*)|(/\*.*?\*/)|("(?:[^"\\\n]|\\.)*")|('(?:[^'\\\n]|\\.)*')|([^"'/]+|/))}gsc) {
        my $piece = $&;
        if (defined $3) {
            my $text = substr($3, 1, -1);
            if ($text =~ $japanese && $before !~ /\b(?:Tr|TrMark|TrFormat)\(\s*$/) {
                print "$file:$line: $text\n";
            }
            $before = '';
        } elsif (!defined $1 && !defined $2) {
            $before .= $piece;
        }
        $line += ($piece =~ tr/\n//);
    }
}
